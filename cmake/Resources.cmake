# Embedded resources: factory preset documents, images and fonts, compiled into one binary-data
# library that the product code looks up by name.
file(GLOB_RECURSE DRAVMOK_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/presets/*.qor
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/*.png
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/*.ttf)

if(DRAVMOK_RESOURCE_FILES)
    juce_add_binary_data(dravmok_resources NAMESPACE BinaryData SOURCES ${DRAVMOK_RESOURCE_FILES})
    set_target_properties(dravmok_resources PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
else()
    add_library(dravmok_resources INTERFACE)
endif()
