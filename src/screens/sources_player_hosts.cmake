# The web-view hosts of the streaming player pages (WebEngine): the master's hidden player page host,
# and the video site's watch page host that doubles as its sign-in window.
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets WebChannel)
fc_units(fc_screens player_hosts/youtube_player_host player_hosts/youtube_watch_host player_hosts/web_view_crash player_hosts/hidden_web_host)
target_link_libraries(fc_screens PUBLIC Qt6::WebEngineWidgets Qt6::WebChannel)
