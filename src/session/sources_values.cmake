# The values derived from the session state and the server address (REST credentials and services,
# master flag, server answers, crash uploader settings, theme colour).
fc_units(fc_session rest_auth session_values)
