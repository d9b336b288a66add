# Embedded resources: the factory preset documents, images and fonts, compiled into one
# binary-data library. The order of the files below is the order of the resource tables: the
# presets in the row order of tools/factory_presets.csv (which ends with "Factory/Default"),
# then the images and fonts.
set(DRAVMOK_RESOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/resources)
set(DRAVMOK_PRESET_TABLE ${CMAKE_CURRENT_SOURCE_DIR}/tools/factory_presets.csv)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DRAVMOK_PRESET_TABLE})

set(DRAVMOK_RESOURCE_FILES)
file(STRINGS ${DRAVMOK_PRESET_TABLE} dravmok_preset_rows)
list(POP_FRONT dravmok_preset_rows) # column names
foreach(row IN LISTS dravmok_preset_rows)
    if(NOT row MATCHES "^([^,]+),([^,]+),")
        message(FATAL_ERROR "Unreadable row in ${DRAVMOK_PRESET_TABLE}: ${row}")
    endif()
    set(preset_file ${DRAVMOK_RESOURCE_DIR}/presets/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.qor)
    if(NOT EXISTS ${preset_file})
        message(FATAL_ERROR "Missing ${preset_file}: run tools/make_factory_presets.py")
    endif()
    list(APPEND DRAVMOK_RESOURCE_FILES ${preset_file})
endforeach()

foreach(name
        images/dravMOK_BG.png
        images/dravMOK_KNOB_BLUE.png
        images/dravMOK_KNOB_AZZURRO.png
        images/dravMOK_KNOB_SKYBLUE.png
        images/dravMOK_SLIDER_AZZURRO.png
        images/dravMOK_SLIDER_SKYBLUE.png
        fonts/JostBlack.ttf
        fonts/MontserratBold.ttf
        fonts/MontserratLight.ttf
        fonts/MontserratMedium.ttf
        images/ZUNK_KNOB_WHITE.png)
    if(NOT EXISTS ${DRAVMOK_RESOURCE_DIR}/${name})
        message(FATAL_ERROR "Missing resource ${DRAVMOK_RESOURCE_DIR}/${name}")
    endif()
    list(APPEND DRAVMOK_RESOURCE_FILES ${DRAVMOK_RESOURCE_DIR}/${name})
endforeach()

list(LENGTH DRAVMOK_RESOURCE_FILES dravmok_resource_count)
if(NOT dravmok_resource_count EQUAL 150)
    message(FATAL_ERROR "Expected 150 embedded resources, found ${dravmok_resource_count}")
endif()

juce_add_binary_data(dravmok_resources NAMESPACE BinaryData HEADER_NAME BinaryData.h
    SOURCES ${DRAVMOK_RESOURCE_FILES})
# The framework's rule remakes the tables only when the list of files changes; a file that
# changes (a redrawn image, a rewritten preset) must remake them as well.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_dravmok_resources/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${DRAVMOK_RESOURCE_FILES})
# Byte tables only: nothing to optimise, and unoptimised they compile faster.
target_compile_options(dravmok_resources PRIVATE -O0)
set_target_properties(dravmok_resources PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
