# The per-user settings store and the executable's version stamp.
target_sources(kavrilo_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileVersion.cpp
)
target_sources(kavrilo_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Registry.cpp
)
