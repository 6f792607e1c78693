# Dance choices of a library and the small queue rules of the play-next and dance actions.
fc_units(fc_util dance_choices dance_queue_rules)
