# kavrilo-render CASE.json OUTDIR: draws every view of one case to files for inspection.
add_executable(kavrilo-render ${CMAKE_CURRENT_SOURCE_DIR}/KavriloRender.cpp)
target_link_libraries(kavrilo-render PRIVATE kavrilo_views Qt6::Gui)
kavrilo_stamp_version(kavrilo-render)
