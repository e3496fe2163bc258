#pragma once
// Section 4 of the main menu: the telephone scripts and the bulletin board
// the contact manager shows during calls. The files are those of
// common/scriptfile.h: SCRIPT99.DAT (the active script and the nine names),
// the script files SCRIPT99.S1 to SCRIPT99.S9 and MESSAGE.DAT.
//
// Every function starts by reading SCRIPT99.DAT (files-table entry 7); a
// missing one is made first with script 1 active and nine empty names. A
// function ends by returning to the main menu; a file that cannot be read
// or written is reported on the message line (with the press-any-key step)
// and nothing already on disk is changed by it.
//
// The functions are entered as the main menu leaves the screen: its screen
// with the section's pull-down. They leave the screen as they end; the
// main menu clears it.

#include "sysmenu/context.h"

namespace orv {

// "U": the pages of the active script in window 13. A script file that is
// missing or holds less than 100 bytes is made on request (99 fresh pages,
// each reading "Page p is empty."). PgUp and PgDn store the page and turn
// to the next or previous one (99 and 1 wrap around); Esc, or Enter on the
// last line, opens the page commands (window 14): S goes to a page by
// number, E edits again, Q leaves. The page on the screen is stored after
// every command; a page nobody changed is not written again, so a page
// another station stored meanwhile is never put back by merely looking.
void EditScriptPages(SystemMenuContext& ctx);

// "W": the fifteen lines of the bulletin board (record 1 of MESSAGE.DAT,
// files-table entry 8), stored when the editor finishes; fields 1 to 7 of
// the record are then a blank each, whatever they held.
void EditBulletinBoard(SystemMenuContext& ctx);

// "A": the active script chosen from the nine names (window 18) by moving
// the cursor to it; Esc, or Enter on the ninth name, takes the name the
// cursor is on. Written to line 1 of SCRIPT99.DAT; the names stay as the
// file holds them then.
void ChooseActiveScript(SystemMenuContext& ctx);

// "N": the names of the nine scripts (window 18), up to 36 characters
// each, written to lines 2 to 10 of SCRIPT99.DAT when the editor finishes;
// the active script stays as the file holds it then.
void NameScripts(SystemMenuContext& ctx);

}  // namespace orv
