#pragma once
// The commands of the main window, one row each: the action's texts, where it
// sits in the menus and on the main toolbar, its shortcut and what it runs.
// CMainFrame builds its actions, menus, toolbar, window accelerators and
// dispatch from this table alone (app/CommandTable.cpp). A command's id is in
// CommandIds.h and when it may run is in CommandRules: adding a command is an
// id, a row and a rule.
#include <span>

namespace quiver {

class CMainFrame;

struct CommandRow {
    int id = 0;
    const char* text = "";   // the action's text, with its mnemonic
    const char* prompt = ""; // status-bar text; "" for none
    const char* tip = "";    // tool tip; "" for the default, the text without its mnemonic
    // The menu the command is listed in, by its title ("&File"), or a submenu
    // as "parent/title" ("&File/&Export"). Menus and submenus are made in the
    // order of their first row, rows are listed in table order. Null: in no menu.
    const char* menu = nullptr;
    bool separatorBefore = false; // a separator above it in its menu
    // Key sequence in portable text ("Ctrl+Shift+A", "F5"); "" for none. A
    // command with a shortcut and no menu is an accelerator of the window.
    const char* shortcut = "";
    bool checkable = false;
    // Place on the main toolbar, buttons in ascending order (spaced by ten so
    // that one can go between two); 0: not on it. A button follows a separator
    // unless it is grouped with the one before it.
    int toolbarSlot = 0;
    bool toolbarGrouped = false;
    // What the command does; the frame refreshes the command states after it.
    void (*run)(CMainFrame& frame) = nullptr;
};

} // namespace quiver
