# The catalogue and the ICU message formatting its counted and chosen texts go through.
fc_units(fc_l10n app_localizations message_format)
