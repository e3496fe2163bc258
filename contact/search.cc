#include "contact/search.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "client/clientstorerun.h"
#include "contact/calllists.h"
#include "contact/clientpage.h"
#include "contact/fieldnumbers.h"
#include "contact/frame.h"
#include "contact/letters.h"
#include "contact/schedulereports.h"
#include "contact/searchchange.h"
#include "contact/searchconditions.h"
#include "contact/windows.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/files.h"
#include "print/formletter.h"
#include "ui/fieldeditor.h"
#include "ui/helpline.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

namespace sf = search_field;

constexpr Key kEsc = Key::Char(kEscChar);
constexpr int kReportLinesPerPage = 55;
constexpr int kProgressAttr = 13;
constexpr int kExportError = 61;  // disk full or not writable
constexpr int kFieldAnswerWidth = 5;
constexpr int kSearchListWidth = 65;
constexpr int kListingRows = 24;
// Esc waiting in the keyboard is looked for at the first client after the
// start and then at every 32nd: a look presents the screen, which a walk
// of a million clients must not do a million times.
constexpr long long kPollEvery = 32;
constexpr int kFillStateRow = 14;  // window 43's bottom line
constexpr int kFillStateColumn = 52;
// The progress line and the client shown are drawn again at most this
// often during a walk that does not stop at each client.
constexpr std::chrono::milliseconds kProgressEvery{200};
constexpr std::string_view kNothingToAdd = "Most to add is 0: no clients were added to the list--";

// The form's fields: rows 2 to 7 in window 46, 11 to 13 in window 43.
constexpr FieldSpec kFormFields[] = {
    FieldAt(2, 21, 2, 2),   FieldAt(3, 21, 2, 10), FieldAt(4, 21, 20, 3), FieldAt(2, 60, 2, 2),
    FieldAt(3, 60, 2, 10),  FieldAt(4, 60, 19, 3), FieldAt(6, 11, 1, 11), FieldAt(7, 11, 1, 15),
    FieldAt(6, 20, 1, 13),  FieldAt(7, 20, 1, 13), FieldAt(6, 29, 1, 16), FieldAt(7, 29, 1, 12),
    FieldAt(6, 45, 34, 2),  FieldAt(7, 45, 34, 2), FieldAt(11, 73, 2, 2), FieldAt(12, 73, 1, 13),
    FieldAt(13, 73, 1, 13),
};

std::string Upper1(const std::string& v) { return UpperAscii(Trim(v)).substr(0, 1); }

class Search {
 public:
  Search(ContactContext& ctx, bool fill) : ctx_(ctx), file_(*ctx.file), fill_(fill) {}

  void Run() {
    if (!EditForm()) return;
    if (!PrepareOutput()) return;
    Walk();
    Finish();
  }

  ~Search() { export_.Close(); }

 private:
  SearchFormValues& form() { return ctx_.search_form; }
  const std::string& Value(int n) { return form()[static_cast<size_t>(n)]; }

  void ShowForm(EditScreen& screen, int last) {
    ctx_.kit.ShowWindow(win::kSearchForm);
    if (fill_) {
      ctx_.kit.ShowWindow(win::kSearchFill);
      ShowListState();
    }
    for (int n = 1; n <= last; ++n) {
      const FieldSpec& f = screen.table[static_cast<size_t>(n)];
      ctx_.kit.WriteAt(FitWidth(Value(n), static_cast<size_t>(f.width)), f.cell / 80 + 1,
                       f.cell % 80 + 1, ctx_.data_colour);
    }
  }

  // The list being filled and its count, in the bottom line of window 43
  // (the form covers the header that shows them on the client page).
  void ShowListState() {
    const CallList& list = ctx_.calls.active;
    ctx_.kit.WriteAt(" " + list.name + " [" + NumberText(list.count()) + "] ", kFillStateRow,
                     kFillStateColumn, ctx_.highlight_colour);
  }

  // Steps 1 to 6 of the start: the form, the key, the start key, the
  // field lists and the search list. False when the user gives up.
  bool EditForm() {
    const int last = fill_ ? sf::kLastFill : sf::kLastPlain;
    EditScreen screen;
    LoadFieldTable(screen.table, 1, kFormFields);
    screen.values = form();
    screen.options.text_attribute = ctx_.data_colour;
    screen.options.fill_attribute = ctx_.station.fill_colour;
    // Each field of the form has its help line, whether or not the menus
    // show theirs; the fill's own fields have none.
    screen.options.on_enter = [this](EditState& st) {
      if (st.field <= sf::kLastPlain) {
        ctx_.station.help_place = HelpPlace{.menu = help_menu::kSearchForm, .item = st.field};
        ShowHelpLine(ctx_.station, help_menu::kSearchForm, st.field);
      } else {
        ctx_.line.ClearMessageLine();
      }
    };
    screen.options.key_hook = [this](EditState& st, Key k) {
      if (k == Key::Char(kTabChar) && (st.field == sf::kField1 || st.field == sf::kField2)) {
        // The field numbers with their names, to choose from.
        if (const auto chosen =
                ChooseFieldNumber(ctx_, static_cast<int>(LeadingValue(st.value())), true)) {
          st.value() = std::to_string(*chosen);
        }
        return KeyHookResult::kHandled;
      }
      if (k != Key::Extended(scan::kF1)) return KeyHookResult::kDefault;
      Help();
      return KeyHookResult::kHandled;
    };
    for (;;) {
      ShowForm(screen, last);
      // The form takes no global keys: the dumps do nothing while it is
      // edited.
      if (EditFields(*ctx_.station.editor, screen, 1, last, 1) == kEsc) return false;
      if (fill_) {
        if (LeadingValue(Value(sf::kFillCount)) <= 0) {
          ctx_.line.Notice(kNothingToAdd);
          return false;
        }
        form()[sf::kScreenListing] = "N";
      }
      key_ = KeyNumberOfLetter(Upper1(Value(sf::kKey)).empty() ? 'C' : Upper1(Value(sf::kKey))[0]);
      if (key_ < 0) key_ = 0;
      ctx_.line.Say("Press [any key] to begin  or  [Esc] to abort ");
      const Key start = UpperKey(ctx_.keys.ReadKey());
      ctx_.line.ClearMessageLine();
      if (start == kEsc) return false;
      const auto screen_list = ParseFieldList(Value(sf::kScreenList));
      const auto print_list = ParseFieldList(Value(sf::kPrintList));
      test_ = TestOfForm(form());
      if (screen_list && print_list && BadTestField(test_) == 0 && AskSearchList(start) &&
          BadTestField(test_) == 0) {
        const std::string phones =
            ctx_.rm ? FindPhoneConditions(*ctx_.rm, ctx_.config.client_file_path, test_) : "";
        if (phones.empty()) {
          screen_list_ = *screen_list;
          print_list_ = *print_list;
          return true;
        }
        ctx_.line.LongNotice(phones);
        continue;
      }
      ctx_.line.Notice("Error in List or Print Format--");
    }
  }

  // F1: the form's two help windows in turn until Esc.
  void Help() {
    const std::string suffix = std::string(kEnterGlyph) + " for more Help, [ESC] to return";
    for (int i = 0;; i = 1 - i) {
      ShownWindow w(ctx_.kit, i == 0 ? win::kHelpSearch : win::kHelpSearchMore);
      ctx_.line.ClearMessageLine();
      ctx_.line.ShowMessage(suffix);
      if (ctx_.keys.ReadKey() == kEsc) break;
    }
    ctx_.line.ClearMessageLine();
  }

  // Step 6: with "O" pressed to begin, a list of values for one field.
  bool AskSearchList(Key start) {
    if (start != Key::Char('O')) return true;
    const auto field = AskFieldNumbers(ctx_, kFieldNumbersQuestion, kFieldAnswerWidth);
    if (!field) return true;
    const int n = static_cast<int>(LeadingValue(*field));
    if (n == 0) return true;
    const auto list = AskLine(ctx_.station, "Search List: ", kSearchListWidth, 3);
    if (!list || list->empty()) return true;
    test_.list_field = n;
    test_.list_values = SplitSearchList(*list);
    return true;
  }

  std::string KeyName() const {
    if (key_ == 6 || key_ == 7) {
      return TrimRight(ctx_.Control(kControlCustomFieldLabel + 2 * (key_ == 6 ? 2 : 4)));
    }
    return std::string(kKeyNames[static_cast<size_t>(key_)]);
  }

  // Step 8: the output of field 11. False when the user gives up.
  bool PrepareOutput() {
    output_ = Upper1(Value(sf::kOutput));
    if (output_ == "R" && ctx_.Switch(kSwitchAnswerClass) == "N") output_.clear();
    if (output_ == "P" || output_ == "L") {
      if (output_ == "L" && !AlignLabels(ctx_)) {
        ctx_.line.ClearMessageLine();
        return false;
      }
      Printer& printer = ctx_.printer();
      printer.set_place(output_ == "P" ? kStatementSearchReport : kStatementSearchLabels);
      if (printer.PrinterReadyTest(&page_) == kEsc) return false;
      scope_.emplace(printer);
      printer.SendPrinterCode(kStartCode);
      if (output_ == "P") {
        column_line_ = ColumnLine(print_list_, ctx_.config.fields);
        PrintHeading();
      }
    } else if (output_ == "A") {
      OpenExport(kAsciiExportFile);
      const Key k =
          UpperKey(ctx_.line.Ask("ASCII FILE DUMP: [A]ll Fields  [P]rint Format Fields only ? "));
      ctx_.line.ClearMessageLine();
      whole_record_ = k == Key::Char('A');
    } else if (output_ == "I") {
      OpenExport(kAddressExportFile);
    } else if (output_ == "F") {
      if (!AskFormLetter()) return false;
    } else if (output_ == "R") {
      change_ = AskGlobalChange(ctx_);
      if (!change_) return false;
    }
    return true;
  }

  // The form letter of every selected client and its signature. False
  // when the user gives up or the letter's text is not there.
  bool AskFormLetter() {
    int number = 0;
    while (number < 1 || number > kLargestFormLetter) {
      const auto typed = AskLine(ctx_.station, "Enter Form Letter #: ", 2, 2);
      if (!typed || Trim(*typed).empty()) return false;
      number = static_cast<int>(LeadingValue(*typed));
    }
    const std::string path = ctx_.config.files.PathOf(FilesTable::kLetters, LetterBodyName(number));
    const auto body = ReadTextLines(path);
    if (!body || body->empty()) {
      if (body) RemoveFile(path);  // an empty text is no letter
      ctx_.line.Notice("Form Letter Not Found!   ");
      return false;
    }
    const auto signature = AskLine(ctx_.station, "Signature: ", 24, 3);
    if (!signature) return false;
    letter_ = LetterChoice{number, *signature};
    return true;
  }

  void OpenExport(const char* name) {
    if (!export_.Open(name)) {
      throw RunError(kStatementSearchExport, kExportError,
                     std::string("cannot open ") + name + ": " + LastWriteError());
    }
    export_name_ = name;
  }

  void Export(std::string_view line) {
    if (!export_.AppendLine(line)) {
      throw RunError(kStatementSearchExport, kExportError,
                     "cannot write " + export_name_ + ": " + LastWriteError());
    }
  }

  void PrintHeading() {
    Printer& printer = ctx_.printer();
    const SearchHeading h =
        SearchReportHeading(ctx_.today_display, KeyName(), page_.page_number, column_line_);
    printer.PrintLine(h.lines[0]);
    ++page_.page_number;
    if (h.wide) {
      printer.SetReportWidth(kReportWidth);
      printer.SendPrinterCode(kWidePrintCode);
    }
    for (size_t i = 1; i < h.lines.size(); ++i) printer.PrintLine(h.lines[i]);
  }

  // The first client: the current one read again along the key, or with
  // field 12 "F" the first of the key.
  int ReadStart() {
    file_.set_key_number(key_);
    if (Upper1(Value(sf::kStart)) == "F") return file_.First();
    if (file_.client_count() == 0) return rm::kEndOfFile;
    const int st = file_.RereadRemembered(site::kRereadBeforeShow);
    return st == rm::kOk ? st : file_.First();
  }

  // The client reached and the count, at most every kProgressEveryMs
  // unless `every` (a walk that stops at each client).
  void Progress(bool every) {
    const auto now = std::chrono::steady_clock::now();
    if (!every && counter_ > 1 && now - last_progress_ < kProgressEvery) return;
    last_progress_ = now;
    std::string line = GetField(file_.record(), field::kName) + ' ' + ' ' + NumberText(counter_) +
                       std::string(20, ' ') + "Press [Esc] to Abort";
    ctx_.kit.WriteAt(FitWidth(line, 80), 25, 1, kProgressAttr);
  }

  // Esc waiting in the keyboard; any other key waiting is dropped.
  bool EscWaiting() {
    if ((counter_ - 1) % kPollEvery != 0) return false;
    // A key looked at stays waiting until it is read.
    while (const std::optional<Key> k = ctx_.keys.PollKey()) {
      ctx_.keys.ReadKey();
      if (*k == kEsc) return true;
    }
    return false;
  }

  // Moves to the next client of the walk; false at its end.
  bool Advance() {
    if (EscWaiting()) return false;
    if (file_.Next() != rm::kOk) return false;
    Progress(Pausing() || fill_);
    ++counter_;
    return true;
  }

  // A pause after every client shown, waiting for a key.
  bool Pausing() { return Upper1(Value(sf::kPause)) != "N" && !listing_; }

  bool Selected() {
    if (fill_ && Upper1(Value(sf::kFillTest)) == "N") return true;
    return Selects(test_, file_.record());
  }

  void Walk() {
    saved_key_ = file_.key_number();
    old_position_ = file_.remembered_position();
    if (Upper1(Value(sf::kScreenListing)) == "Y") {
      ctx_.video.Clear();
      listing_ = true;
    }
    if (ReadStart() != rm::kOk) return;
    if (change_) {
      // The changes come after the walk: a change of the key field or a
      // deletion would move the walk's place in the key order.
      std::vector<std::string> chosen;
      do {
        if (Selected() && file_.RememberPosition() == rm::kOk) {
          chosen.push_back(file_.remembered_position());
        }
      } while (Advance());
      ChangeAll(chosen);
      return;
    }
    do {
      if (Selected() && !Output()) break;
    } while (Advance());
  }

  // The global change of the clients the walk chose, a batch at a time:
  // each client of the batch read and tested again with the file open to
  // the other stations, then all of them stored in one transaction, each
  // as it was read. A client another station changed in between meets a
  // conflict, and the client file merges this change onto the other's.
  void ChangeAll(const std::vector<std::string>& chosen) {
    const ChangeSourceScope source(file_, change_source::kGlobalChange);
    // A pause after every client waits for a key: each is committed before.
    const bool pausing = Pausing();
    ClientStoreRun run(file_, *ctx_.rm, pausing ? 1 : kClientStoreBatch);
    counter_ = 1;
    std::vector<RecordManager::CurrentRecord> batch(static_cast<size_t>(run.batch()));
    bool going = true;
    for (size_t at = 0; going && at < chosen.size();) {
      size_t read = 0;
      for (; at < chosen.size() && read < batch.size(); ++at) {
        if (EscWaiting()) {
          going = false;
          break;
        }
        file_.set_remembered_position(chosen[at]);
        if (file_.RereadRemembered(site::kRereadBeforeEdit) != rm::kOk) continue;  // gone
        Progress(pausing);
        ++counter_;
        // Another station may have changed the client since the walk.
        if (Selected() && file_.KeepShown(&batch[read])) ++read;
      }
      if (read == 0) continue;
      // A read-only station stores nothing: no batch holds the files
      // while it says so.
      if (!file_.settings().read_only) run.Begin();
      for (size_t i = 0; i < read; ++i) {
        if (!ChangeOne(batch[i], run)) {
          going = false;
          break;
        }
      }
      if (run.EndBatch() != rm::kOk) going = false;
    }
    if (shown_late_) ShowClient(ctx_);  // the last client changed
  }

  // Stores the change of the client `kept`, as it was read, in the open
  // batch; false ends the walk.
  bool ChangeOne(const RecordManager::CurrentRecord& kept, ClientStoreRun& run) {
    if (file_.ShowKept(kept) != rm::kOk) return true;
    file_.LoadEditCopy();
    const ChangeOutcome outcome =
        ApplyGlobalChange(*change_, ctx_.Switch(kSwitchClearDeletes) == "Y", file_.edit());
    if (outcome == ChangeOutcome::kDelete) {
      return file_.DeleteShown() == rm::kOk && run.Stored() == rm::kOk;
    }
    if (outcome == ChangeOutcome::kStore) {
      const int st = file_.StoreEdited(site::kSaveEdited, /*read_back=*/false);
      if (st == rm::kAccessDenied) return false;  // a read-only station: said once
      if (st != rm::kOk) return true;
      if (run.Stored() != rm::kOk) return false;
    }
    return Output();
  }

  // Steps 4 to 8 for a selected client; false ends the walk.
  bool Output() {
    const std::string& rec = file_.record();
    if (!listing_) {
      // A global change shows its clients as the progress goes, the last
      // one at the end.
      const auto now = std::chrono::steady_clock::now();
      if (change_ && !Pausing() && shown_once_ && now - last_shown_ < kProgressEvery) {
        shown_late_ = true;
      } else {
        ShowClient(ctx_);
        shown_once_ = true;
        shown_late_ = false;
        last_shown_ = now;
      }
      if (fill_) WriteScreenHeader(ctx_);  // the list's name and count
    }
    Printer* printer = scope_ ? &ctx_.printer() : nullptr;
    if (output_ == "L" && printer) {
      for (const std::string& l : LabelLinesOf(rec)) printer->PrintLine(l);
      for (int i = 0; i < ctx_.label_blank_lines; ++i) printer->PrintLine(" ");
    } else if (output_ == "I") {
      Export(GetField(rec, field::kAccountKey));
      for (const std::string& l : LabelLinesOf(rec)) Export(l);
    } else if (output_ == "P" && printer) {
      printer->PrintLine(PrintedReportLine(ReportLine(print_list_, rec)));
      if (++page_.line_count > kReportLinesPerPage) {
        printer->SendPrinterCode(kEjectCode);
        page_.line_count = 0;
        PrintHeading();
      }
    } else if (output_ == "A") {
      Export(whole_record_ ? rec : AsciiListLine(print_list_, rec));
    } else if (output_ == "F") {
      // Stored for the system menu to print; a letter that cannot be
      // stored (the numbers used up, a folder not writable) has said so
      // and ends the walk.
      if (listing_) file_.LoadEditCopy();
      if (ComposeLetter(ctx_, LetterMode::kStore, letter_) == 0) return false;
    }
    if (listing_) {
      if (listing_row_ > kListingRows) {
        ctx_.video.Clear();
        listing_row_ = 1;
      }
      ctx_.kit.WriteAt(ScreenListLine(screen_list_, rec), listing_row_++, 1, ctx_.data_colour);
    }
    if (fill_) {
      if (Upper1(Value(sf::kFillAsk)) == "Y") {
        for (;;) {
          const Key k = UpperKey(ctx_.line.Ask("Add this client (Y/N)? "));
          if (k == kEsc) return false;
          if (k == Key::Char('N')) return true;
          if (k == Key::Char('Y')) break;
        }
        ctx_.line.ClearMessageLine();
      }
      const bool recall = (test_.first.InForce() && test_.first.field == field::kRecallDate) ||
                          (test_.second.InForce() && test_.second.field == field::kRecallDate);
      const int before = ctx_.calls.active.count();
      bool over_limits = false;
      const std::string refused = AddClientToList(ctx_, recall, &over_limits);
      if (ctx_.calls.active.count() > before) ++added_;
      WriteScreenHeader(ctx_);
      if (!refused.empty()) {
        // Left out, and said so: on the message line now, in the report at the end.
        ++(over_limits ? over_limits_ : left_out_);
        ctx_.line.ShowMessage(refused + " -- left out");
      }
      return added_ < LeadingValue(Value(sf::kFillCount)) && !ctx_.calls.active.full;
    }
    if (Upper1(Value(sf::kPause)) != "N" && !listing_) {
      if (ctx_.line.Notice("") == kEsc) return false;
    }
    return true;
  }

  // What the fill's end says of the clients it left out for the
  // do-not-call list (each was named on the message line as it went); ""
  // for none.
  // The clients its call limits kept from a call now are counted apart.
  std::string LeftOutReport() const {
    const auto clients = [](int n) {
      return std::to_string(n) + (n == 1 ? " client" : " clients");
    };
    if (left_out_ == 0 && over_limits_ == 0) return "";
    if (over_limits_ == 0) return clients(left_out_) + " left out: on the do-not-call list--";
    if (left_out_ == 0) return clients(over_limits_) + " left out: over their call limits--";
    return std::to_string(left_out_ + over_limits_) + " left out: " + std::to_string(left_out_) +
           " do-not-call, " + std::to_string(over_limits_) + " over their call limits--";
  }

  // The end: the report's eject, or a key to go on; then the client file
  // back on the key it had, at the last client read.
  void Finish() {
    ctx_.line.ClearMessageLine();
    if (scope_) {
      if (output_ == "P") ctx_.printer().SendPrinterCode(kEjectCode);
      scope_->Done();
      scope_.reset();
    } else {
      ctx_.line.Notice(LeftOutReport());
    }
    export_.Close();
    if (file_.RememberPosition() == rm::kOk) {
      file_.set_key_number(saved_key_);
      if (file_.RereadRemembered(site::kRereadBeforeShow) != rm::kOk) file_.First();
    } else {
      file_.set_key_number(saved_key_);
      file_.set_remembered_position(old_position_);
      if (file_.RereadRemembered(site::kRereadBeforeShow) != rm::kOk) file_.First();
    }
  }

  ContactContext& ctx_;
  ClientFile& file_;
  bool fill_;
  int key_ = 0;
  int saved_key_ = 0;
  std::string old_position_;
  SearchTest test_;
  std::vector<ListItem> screen_list_, print_list_;
  std::string output_;
  std::optional<GlobalChange> change_;
  LetterChoice letter_;
  bool whole_record_ = false;
  bool listing_ = false;
  int listing_row_ = 1;
  long long counter_ = 1;
  std::chrono::steady_clock::time_point last_progress_, last_shown_;
  bool shown_once_ = false;
  bool shown_late_ = false;
  int added_ = 0;
  int left_out_ = 0;
  int over_limits_ = 0;
  PageState page_;
  std::string column_line_;
  std::optional<PrintoutScope> scope_;
  AppendFile export_;
  std::string export_name_;
};

// The plain search's listing and output, given back to the form on every
// way out of a fill.
class KeptFormFields {
 public:
  explicit KeptFormFields(SearchFormValues& form)
      : form_(form), listing_(form[sf::kScreenListing]), output_(form[sf::kOutput]) {}
  ~KeptFormFields() {
    form_[sf::kScreenListing] = listing_;
    form_[sf::kOutput] = output_;
  }
  KeptFormFields(const KeptFormFields&) = delete;
  KeptFormFields& operator=(const KeptFormFields&) = delete;

 private:
  SearchFormValues& form_;
  std::string listing_;
  std::string output_;
};

}  // namespace

void RunSearch(ContactContext& ctx, bool fill_mode) {
  if (!ctx.file) return;
  if (!ctx.search_form_set) {
    ctx.search_form = InitialSearchForm(ctx.config.control);
    ctx.search_form_set = true;
  }
  if (!fill_mode) {
    Search(ctx, false).Run();
    return;
  }
  // Filling lists no client on the screen, and prints or exports nothing
  // unless an output is typed on the fill's form: the plain search's
  // default output (a report, say) would print a page on every fill. The
  // listing and output of the plain search come back for the next one.
  ResetFillFields(ctx.search_form);
  const KeptFormFields kept(ctx.search_form);
  ctx.search_form[search_field::kOutput].clear();
  Search(ctx, true).Run();
}

}  // namespace orv
