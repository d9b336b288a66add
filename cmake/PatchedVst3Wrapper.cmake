# The VST3 wrapper is compiled from a corrected copy of the framework's plug-in client module.
#
# Why: the framework's Linux VST3 wrapper (7.0.5) keeps the run loops of all open plug-in views in
# a multiset and, when one view closes, erases that run loop by value, which removes every entry
# of it. Hosts that hand all views the same run loop (common on Linux, and the framework's own
# VST3 hosting does so) are then left with none attached: every other open window of the plug-in
# stops getting X events and freezes until it is rebuilt. The copy erases one entry instead.
#
# The copy of the wrapper is made at configure time from the installed module; nothing of the framework is kept
# in this repository. When the statement to correct is not found exactly once (the framework
# changed), the configure stops rather than build an uncorrected or wrongly corrected wrapper.

function(dravmok_patch_vst3_wrapper)
    if(NOT TARGET juce_audio_plugin_client_VST3)
        return()
    endif()

    get_target_property(module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(module_dir "${module_path}/juce_audio_plugin_client")
    set(wrapper "${module_dir}/VST3/juce_VST3_Wrapper.cpp")
    set(copy_dir "${CMAKE_BINARY_DIR}/patched-framework/juce_audio_plugin_client")

    if(NOT EXISTS "${wrapper}")
        message(FATAL_ERROR "The framework's VST3 wrapper is not at ${wrapper}: the run-loop correction cannot be applied")
    endif()

    set(statement "refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });")
    set(replacement [=[refreshAttachedEventLoop ([this, runLoop]
            {
                // Corrected copy (see the project's cmake/PatchedVst3Wrapper.cmake): hosts may
                // hand every view the same run loop, so forget this view's entry only.
                if (const auto it = hostRunLoops.find (runLoop); it != hostRunLoops.end())
                    hostRunLoops.erase (it);
            });]=])

    file(READ "${wrapper}" text)
    string(FIND "${text}" "${statement}" first)
    string(FIND "${text}" "${statement}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR
            "The framework's VST3 wrapper (${wrapper}) has changed: the statement\n  ${statement}\n"
            "is not there exactly once, so the run-loop correction cannot be applied. Check whether "
            "this framework version still erases every entry of a shared run loop when one plug-in "
            "view closes, and update or remove cmake/PatchedVst3Wrapper.cmake.")
    endif()
    string(REPLACE "${statement}" "${replacement}" text "${text}")

    # Only the wrapper and the file that compiles it are copied. The module's own headers stay
    # where they are: the copy's relative includes are pointed back at them, so each header is
    # still one file to the compiler (they rely on "#pragma once").
    string(REPLACE "#include \"../utility/" "#include \"${module_dir}/utility/" text "${text}")
    configure_file("${module_dir}/juce_audio_plugin_client_VST3.cpp" "${copy_dir}/juce_audio_plugin_client_VST3.cpp" COPYONLY)
    file(WRITE "${CMAKE_BINARY_DIR}/patched-framework/juce_VST3_Wrapper.cpp.new" "${text}")
    configure_file("${CMAKE_BINARY_DIR}/patched-framework/juce_VST3_Wrapper.cpp.new"
                   "${copy_dir}/VST3/juce_VST3_Wrapper.cpp" COPYONLY)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${wrapper}")

    # The VST3 plug-in target takes its wrapper sources from this interface library.
    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set(original "${module_dir}/juce_audio_plugin_client_VST3.cpp")
    list(FIND sources "${original}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "The framework's VST3 plug-in client no longer compiles ${original}: the run-loop correction cannot be applied")
    endif()
    list(REMOVE_AT sources ${index})
    list(APPEND sources "${copy_dir}/juce_audio_plugin_client_VST3.cpp")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()

dravmok_patch_vst3_wrapper()
