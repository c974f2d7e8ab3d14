# Runs at install time, after the logger's udev rule is installed. udev reads
# rules from a few folders only; for any other folder (a prefix in the home
# folder, /opt/...), prints the one command that links the rule where udev
# reads it. QUIVER_UDEV_RULES_DIR is set by the install code before this script.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
set(dir "${QUIVER_UDEV_RULES_DIR}")
if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
endif()
cmake_path(NORMAL_PATH dir)
string(REGEX REPLACE "(.)/+$" "\\1" dir "${dir}")
set(read_by_udev
    /etc/udev/rules.d /run/udev/rules.d /usr/local/lib/udev/rules.d /usr/lib/udev/rules.d
    /lib/udev/rules.d)
if(NOT dir IN_LIST read_by_udev)
    set(rule "${dir}/70-quiverscope-logger.rules")
    if(rule MATCHES "[^-A-Za-z0-9_./+:=@%]")
        string(REPLACE "'" "'\\''" rule "${rule}")
        set(rule "'${rule}'")
    endif()
    message(STATUS "udev does not read rules from ${dir}. So that the logger opens "
                   "without root, link the rule where udev reads it:")
    message(STATUS "  sudo ln -sf ${rule} /etc/udev/rules.d/")
endif()
cmake_policy(POP)
