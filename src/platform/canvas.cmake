# The drawing layer; kept apart so that kavrilo_platform stays free of QtGui.
add_library(kavrilo_canvas STATIC ${CMAKE_CURRENT_SOURCE_DIR}/Canvas.cpp)
target_include_directories(kavrilo_canvas PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kavrilo_canvas PUBLIC kavrilo_platform Qt6::Gui)
