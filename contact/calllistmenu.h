#pragma once
// The call-list commands of the main menu (column 2): select, fill, view,
// edit, delete and make a list, and the general objective of a list.

#include "contact/context.h"

namespace orv {

// Main menu column 2.
void SelectList(ContactContext& ctx);
void FillList(ContactContext& ctx);
void ViewList(ContactContext& ctx);
void EditList(ContactContext& ctx);
void DeleteList(ContactContext& ctx);
void NewList(ContactContext& ctx);
void SetGeneralObjective(ContactContext& ctx);

}  // namespace orv
