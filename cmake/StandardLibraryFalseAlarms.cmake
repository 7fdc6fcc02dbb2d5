# g++ 12, optimising, reports warnings inside the standard library
# itself where the code is sound. Each is silenced only for the files where it
# appears, and only with g++ 12:
#
# - stringop-overflow: a literal put before a temporary string ("[" +
#   std::to_string(index) + "]") inlines basic_string::_M_replace, whose copy
#   in char_traits.h it thinks may be 2^63 bytes or more, longer than any
#   string can be. With that one off, the same copy comes back as
#   array-bounds' "pointer overflow", so those files silence both.
# - maybe-uninitialized: a std::optional<std::string> left empty in a
#   designated initializer is thought to be read unset by its own destructor
#   (optional's _M_reset).
#
# lw_standard_library_false_alarm(<warnings> <target> <file>...) names the
# files of the target (paths from the top of the repository).
function(lw_standard_library_false_alarm warnings target)
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13) OR NOT TARGET ${target})
    return()
  endif()
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/)
  list(TRANSFORM warnings PREPEND -Wno-)
  set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${warnings})
endfunction()

lw_standard_library_false_alarm("stringop-overflow;array-bounds" RuleEngine
  RuleEngine/Document/JSONDecoding.cpp
  RuleEngine/Engine/CrossFileChecks.cpp
  RuleEngine/Engine/KeyChecks.cpp
  RuleEngine/Engine/PathChecks.cpp
  RuleEngine/RulePack/Schema.cpp
  RuleEngine/Text/PathText.cpp)
lw_standard_library_false_alarm("stringop-overflow;array-bounds" LanternwickKit
  LanternwickKit/Platform/FolderCopy.cpp
  LanternwickKit/Platform/Files.cpp
  LanternwickKit/System/SystemTrash.cpp)
lw_standard_library_false_alarm("stringop-overflow;array-bounds" LanternwickModel
  Lanternwick/Model/Config/FindingCardPresenter.cpp
  Lanternwick/Model/Config/HistoryRowPresenter.cpp
  Lanternwick/Model/Overview/OverviewPage.cpp
  Lanternwick/Model/Panel/PanelPresenter.cpp
  Lanternwick/Model/Servers/ListenerApps.cpp
  Lanternwick/Model/Servers/ServerRowPresenter.cpp
  Lanternwick/Model/Worktrees/WorktreeRowPresenter.cpp)
lw_standard_library_false_alarm(maybe-uninitialized LanternwickKit LanternwickKit/Disk/WorktreeScan.cpp)
lw_standard_library_false_alarm(maybe-uninitialized LanternwickModel Lanternwick/Model/ServiceFactory.cpp)
