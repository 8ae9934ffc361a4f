# tester_library_headers(<target>)
# A library of src/<folder>/ exposes only the headers it lists among its sources, as
# "<folder>/<header>": its include root in the build folder holds a link to each of them and
# nothing else. A folder therefore sees the headers of the libraries it links (and of those their
# own headers need, linked PUBLIC), and including a header of any other fails to build: the chain
# of folders is kept by the compiler, not by custom. A header added to or dropped from the list
# takes effect at the next configure, which editing the list brings about.
function(tester_library_headers target)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_BINARY_DIR}/headers/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.h$")
      get_filename_component(header ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      get_filename_component(name ${source} NAME)
      file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
