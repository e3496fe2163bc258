/*
 * Lists a client's recorded changes one field a line and undoes the highlighted one, and lists
 * deleted clients and restores one in the same way, through UndoChange. ChangeHistoryScreen takes
 * the client from the record buffer and runs HistoryScreen, whose Load turns the history into
 * ChangeListLine records and hands their texts to a PagedList. The list's position then serves as
 * the index into those records, so the two must be filled together. An undo that is carried out
 * and a visit to the deleted clients are both followed by a fresh Load, as either can add changes.
 */
#include "contact/changehistory.h"

#include <algorithm>
#include <cstdio>

#include "client/historyundo.h"
#include "contact/frame.h"
#include "formats/text.h"
#include "store/recordfile.h"
#include "ui/highlightmenu.h"

namespace orv {
namespace {

constexpr uint8_t kAttrText = 0x1F;
constexpr uint8_t kAttrBar = 0x70;  // the highlighted line: reverse video in monochrome too

// Screen places (1-based).
constexpr int kHeadingRow = 2;
// With 16 lines a page the list fills rows 3 to 18, just above row 19; a larger kChangeListRows
// would run into the rows below.
constexpr int kFirstRow = 3;  // kChangeListRows lines from here
constexpr int kWasRow = 20;
constexpr int kNowRow = 21;
constexpr int kKeysRow = 23;
constexpr int kInner = 76;
constexpr int kValueWidth = kInner - 5;  // after "Was: "

// The list's columns: number, what, when, initials, source, field, values.
constexpr const char* kLineFormat = "%4s %-3s %-14s %-3s %-12.12s %-14.14s %s";

// The fixed columns and their spaces take 56 characters, which leaves 20 of the 76 for the values.
// Source and field are cut to 12 and 14 characters, so a long name cannot push the values aside.
std::string Columns(const std::string& number, std::string_view what, const std::string& when,
                    const std::string& initials, const std::string& source,
                    const std::string& field, const std::string& values) {
  // snprintf cuts at 255 characters, so long field values cannot overrun the buffer. The kind is
  // copied to a string because a string_view need not end in the null that %s relies on.
  char buf[256];
  std::snprintf(buf, sizeof buf, kLineFormat, number.c_str(), std::string(what).c_str(),
                when.c_str(), initials.c_str(), source.c_str(), field.c_str(), values.c_str());
  return FitWidth(buf, kInner);
}

std::string_view KindWord(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::kAdded:
      return "add";
    case ChangeKind::kDeleted:
      return "del";
    case ChangeKind::kChanged:
      break;
  }
  return "chg";
}

// "12/22/26 10:05" of a change's YYMMDDHHMMSS.
std::string When(const std::string& time) { return ChangeTimeText(time).substr(0, 14); }

std::string FieldName(const FieldsList& names, int field) {
  const std::string name = Trim(names.NameOfField(field));
  return name.empty() ? "Field " + ZeroPad(field, 2) : name;
}

// A client of the file by account key, read on a handle of its own so the
// client file's place stays.
bool ClientIsInFile(ContactContext& ctx, const std::string& account) {
  RecordFile f(*ctx.rm);
  if (!f.Open(ctx.config.client_file_path, OpenMode::kReadOnly).ok()) return false;
  return f.Equal(1, account).ok();
}

// A list of lines with a highlight, paged; the caller draws what goes
// with the highlighted line.
class PagedList {
 public:
  PagedList(ContactContext& ctx, int first_row, int rows)
      : ctx_(ctx), first_(first_row), rows_(rows) {}

  void Set(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    // The place is kept by index and only pulled back inside the new list, so lines added at the
    // top leave the bar on a different line. When the last of 5 lines goes, at_ moves from 4 to 3;
    // an empty list gives 0.
    at_ = std::clamp(at_, 0, std::max(0, static_cast<int>(lines_.size()) - 1));
  }
  int at() const { return at_; }
  // Rounds up: 40 lines at 16 a page give (40 + 15) / 16 = 3 pages. An empty list still counts as
  // one.
  int pages() const { return std::max(1, (static_cast<int>(lines_.size()) + rows_ - 1) / rows_); }
  int page() const { return at_ / rows_; }

  void Draw() {
    const int top = page() * rows_;
    for (int i = 0; i < rows_; ++i) {
      const int n = top + i;
      const bool lit = n == at_ && !lines_.empty();
      const std::string text =
          n < static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(n)] : "";
      ctx_.kit.WriteAt(FitWidth(text, kInner), first_ + i, 3, lit ? kAttrBar : kAttrText);
    }
    DrawBoxBottom(ctx_,
                  pages() > 1 ? "Page " + std::to_string(page() + 1) + " of " +
                                    std::to_string(pages()) + "  PgUp PgDn"
                              : "",
                  kAttrText);
  }

  // Moves for the arrows and page keys; false for any other key.
  bool Move(Key k) {
    const int last = std::max(0, static_cast<int>(lines_.size()) - 1);
    if (k == Key::Extended(scan::kDown)) {
      at_ = std::min(at_ + 1, last);
    } else if (k == Key::Extended(scan::kUp)) {
      at_ = std::max(at_ - 1, 0);
    } else if (k == Key::Extended(scan::kPgDn)) {
      at_ = std::min((page() + 1) * rows_, last);
    } else if (k == Key::Extended(scan::kPgUp)) {
      at_ = std::max((page() - 1) * rows_, 0);
    } else if (k == Key::Extended(scan::kHome)) {
      at_ = 0;
    } else if (k == Key::Extended(scan::kEnd)) {
      at_ = last;
    } else {
      return false;
    }
    return true;
  }

 private:
  ContactContext& ctx_;
  int first_, rows_;
  std::vector<std::string> lines_;
  int at_ = 0;
};

// The screen for one client. With no changes lines_ is empty while list_ still holds one
// placeholder text, so code that indexes lines_ by list_.at() must check lines_ first, as Run and
// Draw do.
class HistoryScreen {
 public:
  HistoryScreen(ContactContext& ctx, std::string account, std::string name)
      : ctx_(ctx),
        account_(std::move(account)),
        name_(std::move(name)),
        list_(ctx, kFirstRow, kChangeListRows) {}

  void Run() {
    Load();
    Frame();
    for (;;) {
      Draw();
      const Key k = UpperKey(ctx_.keys.ReadKey());
      if (k == Key::Char(kEscChar)) return;
      if (list_.Move(k)) continue;
      if (k == Key::Char('U') && !lines_.empty()) {
        Undo();
      } else if (k == Key::Char('D')) {
        DeletedClients();
        // The deleted clients were drawn over this screen, and one of them may be this client, now
        // with a new change, so both the lines and the frame are renewed.
        Load();
        Frame();
      }
    }
  }

 private:
  void Frame() {
    DrawScreenBox(ctx_, "Change History: " + name_ + " (" + account_ + ")", {19, 22}, kAttrText);
    ctx_.kit.WriteAt(Columns("No.", "", "When", "By", "Source", "Field", "Was -> Now"), kHeadingRow,
                     3, kAttrText);
    ctx_.kit.WriteAt(
        FitWidth("\x18\x19 Line  PgUp PgDn Page  U Undo this change  D Deleted clients  Esc",
                 kInner),
        kKeysRow, 3, kAttrText);
  }

  void Load() {
    std::vector<ClientChange> changes;
    // Without a history the status counts as good and the list stays empty, so the placeholder is
    // shown and no error.
    const int st = ctx_.history ? ctx_.history->Read(account_, &changes) : rm::kOk;
    if (st != rm::kOk)
      ctx_.line.Say("The change history cannot be read: status " + std::to_string(st));
    lines_ = ChangeListLines(changes, ctx_.config.fields);
    std::vector<std::string> texts;
    for (const ChangeListLine& l : lines_) texts.push_back(l.text);
    if (texts.empty()) texts.push_back("(no changes recorded for this client)");
    list_.Set(std::move(texts));
  }

  void Draw() {
    list_.Draw();
    const ChangeListLine* l = lines_.empty() ? nullptr : &lines_[static_cast<size_t>(list_.at())];
    if (!notice_.empty()) {
      // Why an undo was refused, in full, until the next key.
      std::vector<std::string> rows = WrapWords(notice_, kInner);
      // Both rows are indexed below, so a refusal that wraps to a single row needs an empty second
      // one.
      rows.resize(2);
      ctx_.kit.WriteAt(FitWidth(rows[0], kInner), kWasRow, 3, kAttrText);
      ctx_.kit.WriteAt(FitWidth(rows[1], kInner), kNowRow, 3, kAttrText);
      notice_.clear();
    } else {
      ctx_.kit.WriteAt("Was: " + FitWidth(l ? l->before : "", kValueWidth), kWasRow, 3, kAttrText);
      ctx_.kit.WriteAt("Now: " + FitWidth(l ? l->after : "", kValueWidth), kNowRow, 3, kAttrText);
    }
    ctx_.video.SetCursorVisible(false);
  }

  void Undo() {
    // Taken before Load replaces lines_. The lines of one change share its number, so U on any of
    // them undoes the whole change.
    const int number = lines_[static_cast<size_t>(list_.at())].number;
    if (ctx_.line.Ask("Undo change " + std::to_string(number) + " (Y/N)? ") != Key::Char('Y')) {
      ctx_.line.ClearMessageLine();
      return;
    }
    const UndoChangeResult r = UndoChange(*ctx_.file, account_, number);
    // Comes before the result is reported, because a failed read writes to the message line too
    // and would hide the outcome of the undo.
    Load();
    if (!r.refusal.empty()) {
      ctx_.line.Say("Change " + std::to_string(number) + " not undone (why: below)");
      notice_ = "Not undone: " + r.refusal;
    } else if (r.status != rm::kOk) {
      ctx_.line.Say("Not undone: status " + std::to_string(r.status));
    } else {
      ctx_.line.Say("Change " + std::to_string(number) + " undone");
    }
  }

  // The clients deleted lately; Enter restores the one highlighted.
  void DeletedClients() {
    std::vector<ClientChange> deletions;
    ctx_.line.Say("Looking for deleted clients...");
    const int st =
        ctx_.history ? ctx_.history->ReadDeletions(kDeletedClientsShown, &deletions) : rm::kOk;
    ctx_.line.ClearMessageLine();
    if (st != rm::kOk) {
      ctx_.line.Say("The change history cannot be read: status " + std::to_string(st));
      return;
    }
    // The newest deletion of each client that is still gone.
    std::vector<ClientChange> gone;
    // The first deletion met for an account is the one kept, so getting the newest rests on
    // ReadDeletions giving the newest first. A client deleted, restored and deleted again gets one
    // line.
    for (const ClientChange& d : deletions) {
      const bool seen = std::any_of(gone.begin(), gone.end(),
                                    [&](const ClientChange& g) { return g.account == d.account; });
      if (!seen && !ClientIsInFile(ctx_, d.account)) gone.push_back(d);
    }
    DrawScreenBox(ctx_, "Deleted Clients", {19, 22}, kAttrText);
    ctx_.kit.WriteAt(FitWidth("   When           By  Account              Name", kInner),
                     kHeadingRow, 3, kAttrText);
    ctx_.kit.WriteAt(
        FitWidth("\x18\x19 Client  PgUp PgDn Page  \x11\xC4\xD9 Restore this client  Esc", kInner),
        kKeysRow, 3, kAttrText);
    PagedList list(ctx_, kFirstRow, kChangeListRows);
    for (;;) {
      std::vector<std::string> texts;
      for (const ClientChange& d : gone) texts.push_back(DeletedClientLine(d));
      if (texts.empty()) texts.push_back("(no deleted client is waiting to be restored)");
      // Set on each pass, since a restore shortens gone; the bar stays at its index or falls back
      // to the new last line. d is looked up afterwards, so it never outlives the erase below.
      list.Set(std::move(texts));
      list.Draw();
      const ClientChange* d = gone.empty() ? nullptr : &gone[static_cast<size_t>(list.at())];
      ctx_.kit.WriteAt(FitWidth(d ? ImageLine(*d, {field::kPhone1, field::kContact1}) : "", kInner),
                       kWasRow, 3, kAttrText);
      ctx_.kit.WriteAt(FitWidth(d ? ImageLine(*d, {21, 23, 24, field::kZip}) : "", kInner), kNowRow,
                       3, kAttrText);
      ctx_.video.SetCursorVisible(false);
      const Key k = ctx_.keys.ReadKey();
      if (k == Key::Char(kEscChar)) return;
      // When Move returns false the bar has not moved, so d is still the highlighted client. The
      // null test keeps Enter on the placeholder line from using it.
      if (list.Move(k) || d == nullptr || k != Key::Char(kEnterChar)) continue;
      if (UpperKey(ctx_.line.Ask("Restore " + FitWidth(Trim(ValueOf(*d, field::kName)), 30) +
                                 " (Y/N)? ")) != Key::Char('Y')) {
        ctx_.line.ClearMessageLine();
        continue;
      }
      const std::string account = d->account;
      const UndoChangeResult r = UndoChange(*ctx_.file, account, NumberOf(*d));
      if (!r.refusal.empty()) {
        ctx_.line.Say(FitWidth("Not restored: " + r.refusal, kScreenCols - 1));
      } else if (r.status != rm::kOk) {
        ctx_.line.Say("Not restored: status " + std::to_string(r.status));
      } else {
        ctx_.line.Say("Client " + account + " restored");
        gone.erase(gone.begin() + list.at());
      }
    }
  }

  static std::string ValueOf(const ClientChange& d, int field) {
    for (const HistoryField& f : d.fields) {
      if (f.field == field) return f.before;
    }
    return "";
  }
  // Fields of a deleted client's last image on one line.
  static std::string ImageLine(const ClientChange& d, std::initializer_list<int> fields) {
    std::string out;
    for (const int n : fields) {
      const std::string v = Trim(ValueOf(d, n));
      if (v.empty()) continue;
      if (!out.empty()) out += "  ";
      out += v;
    }
    return out;
  }
  // The deletion's number among its client's changes.
  int NumberOf(const ClientChange& d) {
    // ReadDeletions gives no change numbers, so the deletion is looked up in its client's own
    // history by time and tag. Numbers count from the oldest: a match at index 0 of 5 changes is
    // number 5. The result is 0, which no change has, when the read fails or nothing matches.
    std::vector<ClientChange> changes;
    if (ctx_.history->Read(d.account, &changes) != rm::kOk) return 0;
    for (size_t i = 0; i < changes.size(); ++i) {
      if (changes[i].time == d.time && changes[i].tag == d.tag) {
        return static_cast<int>(changes.size() - i);
      }
    }
    return 0;
  }

  ContactContext& ctx_;
  std::string account_, name_;
  std::vector<ChangeListLine> lines_;
  PagedList list_;
  std::string notice_;
};

}  // namespace

std::vector<ChangeListLine> ChangeListLines(const std::vector<ClientChange>& changes,
                                            const FieldsList& names) {
  std::vector<ChangeListLine> out;
  for (size_t i = 0; i < changes.size(); ++i) {
    const ClientChange& c = changes[i];
    // With 3 changes, index 0 is number 3 and index 2 is number 1. A change without fields gives
    // no line but still uses up its number, which keeps the count in step with NumberOf.
    const int number = static_cast<int>(changes.size() - i);
    for (const HistoryField& f : c.fields) {
      ChangeListLine l;
      l.number = number;
      l.before = f.before;
      l.after = f.after;
      l.text = Columns(std::to_string(number), KindWord(c.kind), When(c.time), c.initials, c.source,
                       FieldName(names, f.field), "\"" + f.before + "\" -> \"" + f.after + "\"");
      out.push_back(std::move(l));
    }
  }
  return out;
}

// Blanks, time, initials, account and spaces take 43 characters, leaving 33 for the name. These
// widths must match the heading that DeletedClients writes. Without a name field the name stays
// blank.
std::string DeletedClientLine(const ClientChange& d) {
  std::string name;
  for (const HistoryField& f : d.fields) {
    if (f.field == field::kName) name = f.before;
  }
  return FitWidth("   " + When(d.time) + " " + PadRight(d.initials, 3) + " " +
                      PadRight(d.account, 20) + " " + name,
                  kInner);
}

void ChangeHistoryScreen(ContactContext& ctx) {
  ClientFile& file = *ctx.file;
  // Account and name are copied out first, since UndoChange works on this same file object while
  // the screen is up.
  const std::string account = Trim(GetField(file.record(), field::kAccountKey));
  const std::string name = Trim(GetField(file.record(), field::kName));
  file.RememberPosition();
  {
    KeptCells kept(ctx.video, 1, kScreenRows, 1, kScreenCols);
    HistoryScreen(ctx, account, name).Run();
    ctx.line.ClearMessageLine();
  }
  // Any failed reread, whatever its status, falls back to the first client.
  if (file.RereadRemembered(site::kRereadBeforeShow) != rm::kOk) file.First();
}

}  // namespace orv
