/*
 * Builds a station by wiring its parts to each other: the key reader reads from the console, and
 * the screen kit's hooks call back into that console. Members are initialised in the order the
 * class declares them, not the order listed here, so moving a declaration can hand a constructor
 * an unbuilt part. The hooks and the global key capture `this`, so the station must stay at one
 * address.
 */
#include "ui/station.h"

#include "ui/helpline.h"

namespace orv {

Station::Station(Terminal& terminal_in, const ScreenVariant& variant)
    : terminal(terminal_in),
      console(video.image(), terminal_in),
      reader(console),
      keys(reader),
      kit(video, variant,
          ScreenHooks{.beep =
                          [this] {
                            console.Beep();
                            console.HoldMessageRow();
                          },
                      .tone =
                          [this](int, int) {
                            // Both arguments are dropped, so every tone sounds as the same beep.
                            console.Beep();
                            console.HoldMessageRow();
                          },
                      .keyboard_flags = [this] { return KeyboardFlagByte(console.flags()); },
                      .discard_keys = {},
                      .keep_message_row =
                          [this](bool keep) {
                            if (keep) {
                              console.HoldMessageRow();
                            } else {
                              console.ReleaseMessageRow();
                            }
                          }}),
      line(kit, keys) {
  // The help-line authoring key rewrites the help line of the item under
  // the bar.
  reader.AddGlobalKey({.key = Key::Char(kAlt205Char),
                       .run = [this] { EditHelpLine(*this, help_place.menu, help_place.item); },
                       .uses_message_line = true,
                       .menus_only = true});
}

// `editor` is null until this runs; a second call destroys the earlier editor, leaving pointers to
// it dangling.
void Station::MakeEditor(CharacterClasses classes, const EditorVariant& variant) {
  editor = std::make_unique<FieldEditor>(kit, reader, std::move(classes), variant);
}

}  // namespace orv
