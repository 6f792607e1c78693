# The hidden web-view hosts of the streaming player pages (WebEngine).
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
fc_units(fc_screens player_hosts/youtube_player_host)
target_link_libraries(fc_screens PUBLIC Qt6::WebEngineWidgets)
