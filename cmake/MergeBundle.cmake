# Makes the build's bundle BUNDLE from the committed RESOURCES and the generated GENERATED:
# an entry found in one of them is a symbolic link to it; a folder found in both is a real
# folder whose entries are merged the same way. Nothing is copied.
#   cmake -DRESOURCES=... -DGENERATED=... -DBUNDLE=... -P MergeBundle.cmake

function(link_entry target link)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(current STREQUAL target)
      return()
    endif()
    file(REMOVE ${link})
  elseif(IS_DIRECTORY ${link})
    file(REMOVE_RECURSE ${link})
  endif()
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

function(merge_folder source generated bundle)
  if(IS_SYMLINK ${bundle})
    file(REMOVE ${bundle})
  endif()
  file(MAKE_DIRECTORY ${bundle})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${source} ${source}/*)
  file(GLOB extra LIST_DIRECTORIES true RELATIVE ${generated} ${generated}/*)
  list(APPEND entries ${extra})
  list(REMOVE_DUPLICATES entries)
  foreach(name IN LISTS entries)
    if(IS_DIRECTORY ${source}/${name} AND IS_DIRECTORY ${generated}/${name})
      merge_folder(${source}/${name} ${generated}/${name} ${bundle}/${name})
    elseif(EXISTS ${source}/${name})
      link_entry(${source}/${name} ${bundle}/${name})
    else()
      link_entry(${generated}/${name} ${bundle}/${name})
    endif()
  endforeach()
endfunction()

merge_folder(${RESOURCES} ${GENERATED} ${BUNDLE})
