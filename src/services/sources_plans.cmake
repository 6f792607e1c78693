# The plan services (rounds, heats, socials) with their change sets, start results and refusals.
fc_units(fc_services plan_records plan_apis)
