# Routes with ids in their paths, the plan model (rounds, heats, socials and starting them in a
# room's queue), and the library sharing, account and voice routes.
target_sources(fc_test_peer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pattern_routes.h ${CMAKE_CURRENT_LIST_DIR}/pattern_routes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plan_model.h ${CMAKE_CURRENT_LIST_DIR}/plan_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/account_routes.h ${CMAKE_CURRENT_LIST_DIR}/account_routes.cpp)
