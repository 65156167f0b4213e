# cmake -P script run by the dist target: lays out the installer's payload in
# STAGE (Presetup\ with the set-up files and the uninstaller, Data\ with the
# game) and packs it onto the installer program as OUT.
#   -DSTAGE= -DOUT= -DSETUP_FILES=a;b -DART_FILES=a;b -DDATA_FILES=a;b
#   -DGAME= -DSETUP_TOOL= -DUNINSTALLER= -DINSTALLER= -DNVARCHIVE= [-DSTRIP=]
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/Presetup ${STAGE}/Data)
foreach(f ${SETUP_FILES} ${ART_FILES})
  file(COPY ${f} DESTINATION ${STAGE}/Presetup)
endforeach()
file(COPY_FILE ${UNINSTALLER} ${STAGE}/Presetup/UnNarvi.exe)
# The programs keep the names they have on the original platform.
file(COPY_FILE ${GAME} ${STAGE}/Data/pirkel.exe)
file(COPY_FILE ${SETUP_TOOL} ${STAGE}/Data/pirkel_setup.exe)
# Players get the programs without their debugging information.
if(STRIP)
  foreach(p Presetup/UnNarvi.exe Data/pirkel.exe Data/pirkel_setup.exe)
    execute_process(COMMAND ${STRIP} --strip-unneeded ${STAGE}/${p} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot strip ${p}")
    endif()
  endforeach()
endif()
foreach(f ${DATA_FILES})
  file(COPY ${f} DESTINATION ${STAGE}/Data)
endforeach()

get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
set(archive ${out_dir}/pirkel.nvz)
execute_process(COMMAND ${NVARCHIVE} create ${archive} ${STAGE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nvarchive create failed")
endif()
execute_process(COMMAND ${NVARCHIVE} append ${INSTALLER} ${archive} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nvarchive append failed")
endif()
file(CHMOD ${OUT} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
