# The video bridge: the driver that remote-controls the server's video player page, and the player
# controller's streaming branches (songs played through it, the cue of the next video, the end of a
# streaming song and its fade through the bridge).
fc_units(fc_audio youtube_driver)
# Watch mode: the video site, its watch page's controller seam and the scripts run in that page.
fc_units(fc_audio youtube_driver_watch youtube_watch)
