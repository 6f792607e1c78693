# The WebSocket client of the room session.
fc_units(fc_session ws_client ws_client_factory)
