# Fails when a layer includes one above it (the rule engine knows nothing of
# the Kit, a Kit folder nothing of the folders after it, and nothing below the
# app knows Qt) and when ICU is included
# outside the text layer and the Kit's collation, or libgit2 outside the git
# service; and when a screen or the shell does by hand what a design-system
# component is for (colours a palette from a token, which keeps the colour of
# the appearance it was made in; takes an icon from the desktop's theme; a
# stock menu or check box). Run by CTest as
#   cmake -DSOURCE_DIR=<repository root> -P cmake/CheckLayerIncludes.cmake

set(problems "")

# The lines of a folder's sources that match `lines` and then `pattern`, each
# reported as "<file> <what>: <line>"; files whose path (from the repository
# root) matches `allowed` are skipped.
function(lw_check_lines folder lines pattern what allowed)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h
                            ${SOURCE_DIR}/${folder}/*.in)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
    if(allowed AND relative MATCHES "${allowed}")
      continue()
    endif()
    file(STRINGS ${source} found REGEX "${lines}")
    foreach(line IN LISTS found)
      if(line MATCHES "${pattern}")
        # A semicolon would split the report into list elements.
        string(REPLACE ";" "" line "${line}")
        string(STRIP "${line}" line)
        list(APPEND problems "${relative} ${what}: ${line}")
      endif()
    endforeach()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

function(lw_check_includes folder pattern what allowed)
  lw_check_lines(${folder} "^[ \t]*#[ \t]*include[ \t]*[<\"]" "${pattern}" "includes ${what}" "${allowed}")
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

set(kit_include "#[ \t]*include[ \t]*[<\"]LanternwickKit/")
# <QString>, <QtCore/QObject>, <QtWidgets>, "QObject": Qt's headers start with a
# capital Q; standard headers such as <queue> do not.
set(qt_include "#[ \t]*include[ \t]*[<\"](Qt[A-Za-z]*[/>\"]|Q[A-Z][A-Za-z0-9]*[>\"]|q[a-z]+\\.h[>\"])")

set(icu_include "#[ \t]*include[ \t]*[<\"]unicode/")
set(icu_allowed "^(RuleEngine/Text/|LanternwickKit/Platform/LocalizedOrder\\.)")

lw_check_includes(RuleEngine "${kit_include}" "the Kit" "")
lw_check_includes(RuleEngine "${qt_include}" "Qt" "")
lw_check_includes(LanternwickKit "${qt_include}" "Qt" "")
lw_check_includes(RuleEngine "${icu_include}" "ICU" "${icu_allowed}")
lw_check_includes(LanternwickKit "${icu_include}" "ICU" "${icu_allowed}")

# The Kit's folders in order, each knowing only those before it: the small
# Linux kit, outside commands and machine facts, configuration files, the
# disk, agent sessions, and what rolls all of them up for the user.
set(kit_folders Platform System Config Disk Sessions Attention)
list(LENGTH kit_folders folder_count)
math(EXPR last "${folder_count} - 2")
foreach(position RANGE ${last})
  list(GET kit_folders ${position} folder)
  math(EXPR next "${position} + 1")
  list(SUBLIST kit_folders ${next} -1 later)
  list(JOIN later "|" alternatives)
  lw_check_includes(LanternwickKit/${folder} "#[ \t]*include[ \t]*[<\"]LanternwickKit/(${alternatives})/"
                    "a later Kit folder" "")
endforeach()

# libgit2 is called from the git service alone.
set(git2_include "#[ \t]*include[ \t]*[<\"]git2[./]")
set(git2_allowed "^LanternwickKit/System/GitService\\.cpp$")
foreach(layer RuleEngine LanternwickKit Lanternwick)
  lw_check_includes(${layer} "${git2_include}" "libgit2" "${git2_allowed}")
endforeach()

# The application model is Qt Core only, and knows nothing of what draws it.
set(gui_include "#[ \t]*include[ \t]*[<\"](QtGui/|QtWidgets/|QtSvg/|QtDBus/|Q(Widget|Application|GuiApplication|Painter|Pixmap|Image|Icon|Color|Font|Palette|Label|Layout|VBoxLayout|HBoxLayout|PushButton|Action|Menu|Dialog|MessageBox|SystemTrayIcon|Window|Screen|Clipboard|DesktopServices|DBus[A-Za-z]*)[>\"])")
set(app_upper_include "#[ \t]*include[ \t]*[<\"]Lanternwick/(Screens|Shell|DesignSystem|Demo|Gallery)/")
lw_check_includes(Lanternwick/Model "${gui_include}" "Qt Gui or Widgets" "")
lw_check_includes(Lanternwick/Model "${app_upper_include}" "a layer above the model" "")

# The design system draws; it knows neither the services nor the model, and
# never the session bus (painting in a test or the gallery must not reach it).
set(model_include "#[ \t]*include[ \t]*[<\"]Lanternwick/Model/")
set(dbus_include "#[ \t]*include[ \t]*[<\"](QtDBus/|QDBus[A-Za-z]*[>\"])")
lw_check_includes(Lanternwick/DesignSystem "${kit_include}" "the Kit" "")
lw_check_includes(Lanternwick/DesignSystem "${model_include}" "the model" "")
lw_check_includes(Lanternwick/DesignSystem "${dbus_include}" "Qt D-Bus" "")
set(design_upper_include "#[ \t]*include[ \t]*[<\"]Lanternwick/(Screens|Shell|Gallery)/")
lw_check_includes(Lanternwick/DesignSystem "${design_upper_include}" "a layer above the design system" "")

# A screen is hosted by the shell and never reaches into it.
set(shell_include "#[ \t]*include[ \t]*[<\"]Lanternwick/Shell/")
lw_check_includes(Lanternwick/Screens "${shell_include}" "the shell" "")

# The screen kit and the model's fakes are for the kit's own program and the
# tests: the app's screens and shell reach neither.
set(kit_fakes_include "#[ \t]*include[ \t]*[<\"]Lanternwick/(Demo|Model/Testing)/")
set(tests_allowed "^Lanternwick/(Screens|Shell)/(.*/)?Tests/")
foreach(layer Screens Shell)
  lw_check_includes(Lanternwick/${layer} "${kit_fakes_include}" "the screen kit or the model's fakes" "${tests_allowed}")
endforeach()

# The desktop widget is a program of its own that links Qt alone: no rule
# engine, Kit or app header, not even in its tests; its main compiles in the
# Kit's routine that settles where a program starts, which needs POSIX alone.
set(widget_foreign_include "#[ \t]*include[ \t]*[<\"](RuleEngine|LanternwickKit|Lanternwick)/")
lw_check_includes(LanternwickWidget "${widget_foreign_include}" "a library the widget doesn't link" "")
list(FILTER problems EXCLUDE REGEX
     "^LanternwickWidget/main\\.cpp includes a library the widget doesn't link: #include \"LanternwickKit/Platform/StartingPlace\\.hpp\"$")

# Lines (not includes) a folder must not have.
function(lw_check_contents folder pattern what allowed)
  lw_check_lines(${folder} "${pattern}" "${pattern}" "${what}" "${allowed}")
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

# A palette coloured from a token keeps the colour of the appearance it was
# made in; `TokenLabel` and the other components resolve tokens as they draw.
set(token_palette [=[(setColor\(QPalette::[A-Za-z]+,[ 	]*Studio::|setPalette\([^;]*Studio::)]=])
set(theme_icon [=[(QIcon::fromTheme|standardIcon\()]=])
set(stock_control [=[(new[ 	]+QMenu[ 	]*[(;]|QCheckBox)]=])
foreach(folder Lanternwick/Screens Lanternwick/Shell)
  lw_check_contents(${folder} "${token_palette}" "colours a palette from a token (use a design-system component)" "")
  lw_check_contents(${folder} "${theme_icon}" "takes an icon from the theme (use symbolIcon)" "")
endforeach()
lw_check_contents(Lanternwick/Screens "${stock_control}" "makes a stock menu or check box (use StudioMenu or StudioCheckbox)"
                  "/Tests/")

# A screen builds from the design system rather than keeping a copy of one
# of its components: no screen class takes a component's name.
file(GLOB design_headers ${SOURCE_DIR}/Lanternwick/DesignSystem/*.hpp)
set(component_names "")
foreach(header IN LISTS design_headers)
  file(STRINGS ${header} declared REGEX "^class [A-Za-z0-9]+ (final )?: public ")
  foreach(line IN LISTS declared)
    string(REGEX REPLACE "^class ([A-Za-z0-9]+) .*" "\\1" name "${line}")
    list(APPEND component_names ${name})
  endforeach()
endforeach()
list(JOIN component_names "|" component_alternatives)
lw_check_contents(Lanternwick/Screens "^[ \t]*class[ \t]+(${component_alternatives})[ \t]+(final|:|{)"
                  "copies a design-system component (use the component)" "/Tests/")

# A screen holds tokens and resolves them as it paints: a colour kept in a
# member or handed in as a parameter stays the appearance it was resolved in.
set(colour_member [=[^[ 	]*(const[ 	]+)?QColor[ 	]+[A-Za-z0-9_]+([ 	]*{[^}]*})?[ 	]*;]=])
set(colour_parameter [=[(^|[(,])[ 	]*(const[ 	]+)?QColor[ 	]*&?[ 	]*[A-Za-z0-9_]+[ 	]*([,)]|$)]=])
lw_check_contents(Lanternwick/Screens "${colour_member}" "keeps a resolved colour (hold a token)" "/Tests/")
lw_check_contents(Lanternwick/Screens "${colour_parameter}" "takes a resolved colour (take a token)" "/Tests/")

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "Includes or lines a layer must not have:\n${text}")
endif()
