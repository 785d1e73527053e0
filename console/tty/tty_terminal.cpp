#include "console/tty/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/break_request.h"
#include "console/program_end.h"
#include "console/tty/describe_in_child.h"
#include "console/tty/hand_back_input.h"
#include "console/tty/mouse_modes.h"
#include "console/tty/signals.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;

// Exit code of a program whose terminal went away under it.
constexpr int kHangUpExitCode = 129;

int MillisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  // Rounded up, so that a wait never ends just before its time.
  return static_cast<int>(std::clamp<long long>(left + 1, 0, 1'000'000'000));
}

GlyphTable GlyphsFor(const CharacterSet& characters) {
  switch (characters.kind) {
    case CharacterSetKind::Utf8: return GlyphTable::Utf8();
    case CharacterSetKind::Cp437: return GlyphTable::Cp437();
    case CharacterSetKind::Other: break;
  }
  return GlyphTable::ForCharacterSet(characters.codeset.c_str());
}

TypedCharacters TypedCharactersFor(const CharacterSet& characters) {
  switch (characters.kind) {
    case CharacterSetKind::Utf8: return TypedCharacters::Utf8();
    case CharacterSetKind::Cp437: return TypedCharacters::Cp437();
    case CharacterSetKind::Other: break;
  }
  return TypedCharacters::ForCharacterSet(characters.codeset.c_str());
}

std::optional<OpenedTerminal> SetUp(int fd, const TerminalProfile& profile, std::string& error,
                                     StartCursor startCursor) {
  if (!isatty(fd)) {
    close(fd);
    error = "not a terminal";
    return std::nullopt;
  }
  const std::optional<TtyMode> mode = TtyMode::Of(fd);
  if (!mode) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    close(fd);
    return std::nullopt;
  }
  // Made where the caller keeps it: the start model is too large to copy
  // through the stack on the way.
  std::optional<OpenedTerminal> opened(std::in_place, std::make_unique<TtyTerminal>(fd, *mode, profile));
  if (!opened->terminal->Start(error, opened->start, startCursor)) opened.reset();
  return opened;
}

}  // namespace

TtyTerminal::TtyTerminal(int fd, TtyMode mode, const TerminalProfile& profile)
    : fd_(fd),
      mode_(mode),
      glyphs_(GlyphsFor(profile.characters)),
      form_{&glyphs_, &ColourForm::Of(profile.colours)},
      decoder_(TypedCharactersFor(profile.characters), profile.keys),
      writer_(std::in_place, ScreenWriter::Start::Unknown, 0, 0, form_),
      mouseAllowed_(profile.mouseReporting) {}

TtyTerminal::~TtyTerminal() {
  if (!closed_) {
    // Never closed by a console: give the terminal back as it is.
    std::string bytes(mouseOn_ ? kMouseReportingOff : std::string_view());
    bytes += presented_ != nullptr ? writer_->Finish(*presented_) : TerminalEncoder::AutowrapOn();
    WriteAll(bytes);
    Abandon();
  }
  close(fd_);
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
}

bool TtyTerminal::Start(std::string& error, ScreenModel& start, StartCursor startCursor) {
  closed_ = true;  // nothing to restore until raw mode is on
  const std::optional<TerminalSize> size = SizeOf(fd_);
  if (!size) {
    error = "cannot read the terminal's size";
    return false;
  }
  if (std::string problem = SizeProblem(*size); !problem.empty()) {
    error = problem + "\n" + SizeAdvice(*size);
    return false;
  }
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  // The handlers before raw mode: no signal finds the terminal raw without them.
  signalsInstalled_ = InstallSignalHandlers(fd_, mode_, RestoreBytes(), wakeWrite_);
  if (!EnterRawMode(fd_, mode_)) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    Abandon();
    return false;
  }
  closed_ = false;

  if (startCursor == StartCursor::NotNeeded) {
    if (!WriteAll(TerminalEncoder::Begin())) {
      error = "the terminal does not take output";
      Abandon();
      return false;
    }
    writer_.emplace(ScreenWriter::Start::Unknown, 0, 0, form_);
    return true;
  }

  // Where is the cursor? The answer comes in with whatever is typed.
  if (!WriteAll(TerminalEncoder::Begin() + TerminalEncoder::CursorQuery())) {
    error = "the terminal does not take output";
    Abandon();
    return false;
  }
  const Clock::time_point deadline = Clock::now() + kCursorQueryTimeout;
  try {
    while (!cursorReport_ && Clock::now() < deadline) AwaitInput(MillisecondsUntil(deadline));
  } catch (const ProgramEnd&) {
    error = "the terminal went away";
    return false;
  }

  if (!cursorReport_) {
    writer_.emplace(ScreenWriter::Start::Unknown, 0, 0, form_);
    return true;
  }
  auto [row, column] = *cursorReport_;
  row = std::clamp(row, 1, size->rows);
  std::string moveUp;
  if (row > kRows) {
    // Scroll the earlier output up until the cursor's row is row 25: line
    // feeds on the terminal's bottom row.
    moveUp = TerminalEncoder::ScrollTerminalUp(size->rows, row - kRows, kRows, std::max(column, 1));
    row = kRows;
  }
  if (!WriteAll(moveUp)) {
    error = "the terminal does not take output";
    Abandon();
    return false;
  }
  writer_.emplace(ScreenWriter::Start::Foreign, row, column >= 1 && column <= kColumns ? column : 0, form_);
  start.PlaceStartCursor(row, column);
  return true;
}

void TtyTerminal::ChangeColourForm(ColourFormKind kind) {
  form_.colours = &ColourForm::Of(kind);
  writer_.emplace(ScreenWriter::Start::Unknown, 0, 0, form_);
}

void TtyTerminal::Present(const ScreenModel& model) {
  // No copy is kept for repaints: the model is the console's own, and it
  // stays as shown while the program waits, which is when repaints happen.
  // Nothing but the wait follows the write, so the pty passes the bytes on
  // at once.
  presented_ = &model;
  const bool show = !closed_ && !tooSmall_;
  if (!show) return;
  writer_->Render(model, output_);
  WithMouseReporting(output_);
  SetGiveBackCursor(model.CursorRow(), std::min(model.CursorColumn(), kColumns));
  if (!WriteAll(output_)) EndOnHangUp();
}

TerminalInput TtyTerminal::Read(std::chrono::milliseconds timeout) {
  const bool forever = timeout.count() < 0;
  const Clock::time_point deadline = Clock::now() + (forever ? std::chrono::milliseconds{0} : timeout);
  bool looked = false;  // even a zero timeout takes in what has already arrived
  for (;;) {
    if (hungUp_) EndOnHangUp();
    if (!pending_.empty() && !tooSmall_) {
      TerminalInput input = std::move(pending_.front());
      pending_.pop_front();
      return input;
    }
    const Clock::time_point now = Clock::now();
    const Clock::time_point escapeEnds = partialSince_ + decoder_.WaitForRest();
    if (decoder_.HoldingPartial() && now >= escapeEnds) {
      std::vector<DecodedInput> decoded;
      decoder_.Expire(decoded);
      for (DecodedInput& input : decoded) {
        if (input.kind == DecodedInput::Kind::Key) pending_.push_back({TerminalInput::Kind::Key, std::move(input.key)});
      }
      continue;
    }
    // While the terminal is too small the program waits, whatever it asked.
    int wait = (forever || tooSmall_) ? -1 : (now >= deadline ? 0 : MillisecondsUntil(deadline));
    if (wait == 0 && looked) return {};
    if (decoder_.HoldingPartial()) {
      const int escapeWait = MillisecondsUntil(escapeEnds);
      wait = wait < 0 ? escapeWait : std::min(wait, escapeWait);
    }
    AwaitInput(wait);
    looked = true;
  }
}

void TtyTerminal::AwaitInput(int milliseconds) {
  pollfd watched[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  const int ready = poll(watched, 2, milliseconds);
  if (ready < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    EndOnHangUp();
  }
  if (ready == 0) return;
  if (watched[1].revents & POLLIN) HandleWakeUps();
  if (watched[0].revents & POLLIN) {
    char bytes[4096];
    const ssize_t count = read(fd_, bytes, sizeof bytes);
    if (count > 0) {
      FeedBytes(std::string_view(bytes, static_cast<std::size_t>(count)));
      return;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    EndOnHangUp();  // end of input or a read error: the terminal is gone
  }
  if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) EndOnHangUp();
}

void TtyTerminal::FeedBytes(std::string_view bytes) {
  decoded_.clear();
  decoder_.Feed(bytes, decoded_);
  if (decoder_.HoldingPartial()) partialSince_ = Clock::now();
  for (DecodedInput& input : decoded_) {
    switch (input.kind) {
      case DecodedInput::Kind::Key:
        pending_.push_back({TerminalInput::Kind::Key, std::move(input.key)});
        break;
      case DecodedInput::Kind::Break:
        RequestBreak();
        pending_.push_back({TerminalInput::Kind::Break, {}});
        break;
      case DecodedInput::Kind::CursorReport:
        cursorReport_ = std::pair{input.row, input.column};
        break;
      case DecodedInput::Kind::Pointer:
        // A press on a picture not shown would hit whatever is drawn later.
        if (pointerTaken_ && mouseOn_ && !tooSmall_) pending_.push_back({TerminalInput::Kind::Pointer, {}, input.pointer});
        break;
    }
  }
}

void TtyTerminal::HandleWakeUps() {
  bool continued = false;
  bool resized = false;
  char wakeUps[64];
  for (ssize_t count; (count = read(wakeRead_, wakeUps, sizeof wakeUps)) > 0;) {
    for (ssize_t i = 0; i < count; ++i) {
      if (wakeUps[i] == kWakeBreak) pending_.push_back({TerminalInput::Kind::Break, {}});
      if (wakeUps[i] == kWakeContinued) continued = true;
      if (wakeUps[i] == kWakeResized) resized = true;
    }
  }
  if (closed_) return;
  if (continued) {
    // Back from a stop: the shell had the terminal meanwhile, and the stop
    // turned the mouse reporting off.
    mouseOn_ = false;
    EnterRawMode(fd_, mode_);
    WriteAll(TerminalEncoder::Begin());
    writer_->Invalidate();
  }
  if (continued || resized) HandleResize();
}

void TtyTerminal::HandleResize() {
  const std::optional<TerminalSize> size = SizeOf(fd_);
  const std::string problem = size ? SizeProblem(*size) : std::string();
  if (!problem.empty()) {
    tooSmall_ = true;
    writer_->Invalidate();
    WriteAll(TerminalEncoder::Notice(problem + ": please enlarge it"));
    return;
  }
  tooSmall_ = false;
  // A resized terminal may have moved or rewrapped what it showed.
  Repaint();
}

void TtyTerminal::Repaint() {
  writer_->Invalidate();
  if (presented_ == nullptr) return;
  std::string bytes = writer_->Render(*presented_);
  WithMouseReporting(bytes);
  WriteAll(bytes);
}

void TtyTerminal::TakeInArrivedInput() {
  if (hungUp_) EndOnHangUp();
  AwaitInput(0);
}

void TtyTerminal::DiscardTypeAhead() {
  tcflush(fd_, TCIFLUSH);
  pending_.clear();
  decoder_.Reset();
}

void TtyTerminal::Close(const ScreenModel& model) {
  if (closed_) return;
  closed_ = true;
  presented_ = nullptr;
  if (!hungUp_) {
    const bool mouseWasOn = mouseOn_;
    std::string bytes(mouseOn_ ? kMouseReportingOff : std::string_view());
    mouseOn_ = false;
    if (!tooSmall_) bytes += writer_->Render(model);
    bytes += writer_->Finish(model);
    if (mouseWasOn) bytes += TerminalEncoder::CursorQuery();
    // Given back while the terminal is still raw: as typed ahead, never
    // echoed or taken as a signal key.
    if (WriteAll(bytes) && mouseWasOn) HandBackInput(fd_, TakeInReportsInFlight());
  }
  Abandon();
}

std::string TtyTerminal::TakeInReportsInFlight() {
  // What the terminal reported before it read "reporting off" (the release
  // of the click that ended the program, a wheel still turning) is on its
  // way; left unread it would reach the shell as text. The terminal answers
  // the cursor query after everything it sent before, so reading up to the
  // answer takes in the last report. One byte at a time, so that nothing
  // after the answer is read: that stays for the shell. Keys typed before
  // the answer are kept as they came, one whole sequence at a time, to be
  // given back; a sequence that was a report, or began before the close
  // (its start was the program's), is not.
  std::string keys;
  std::string sequence;  // the bytes of the one being read
  bool report = decoder_.HoldingReport();
  bool begunBefore = decoder_.HoldingPartial();
  const Clock::time_point deadline = Clock::now() + kCursorQueryTimeout;
  while (Clock::now() < deadline) {
    pollfd watched = {fd_, POLLIN, 0};
    const int ready = poll(&watched, 1, MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(watched.revents & POLLIN)) break;
    char byte = 0;
    const ssize_t count = read(fd_, &byte, 1);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) break;
    decoded_.clear();
    decoder_.Feed(static_cast<std::uint8_t>(byte), decoded_);
    sequence.push_back(byte);
    report = report || decoder_.HoldingReport();
    for (const DecodedInput& input : decoded_) {
      if (input.kind == DecodedInput::Kind::CursorReport) return keys;
      if (input.kind == DecodedInput::Kind::Pointer) report = true;
    }
    if (decoder_.HoldingPartial()) continue;
    if (!report && !begunBefore) keys += sequence;
    sequence.clear();
    report = false;
    begunBefore = false;
  }
  // No answer in time: what is held was typed as well, unless a report.
  if (!report && !begunBefore) keys += sequence;
  return keys;
}

void TtyTerminal::Abandon() {
  closed_ = true;
  RestoreMode(fd_, mode_);
  if (signalsInstalled_) RemoveSignalHandlers();
  signalsInstalled_ = false;
}

void TtyTerminal::TakePointerInput(bool on) {
  if (!mouseAllowed_ || closed_ || on == pointerTaken_) return;
  pointerTaken_ = on;
  // The handlers' restore bytes turn the reporting off before it can be on.
  if (signalsInstalled_) SetRestoreBytes(RestoreBytes());
  if (!on && mouseOn_) {
    mouseOn_ = false;
    if (!WriteAll(kMouseReportingOff)) EndOnHangUp();
  }
}

std::string TtyTerminal::RestoreBytes() const {
  std::string bytes = TerminalEncoder::Restore();
  if (pointerTaken_) bytes += kMouseReportingOff;
  return bytes;
}

void TtyTerminal::WithMouseReporting(std::string& bytes) {
  if (!pointerTaken_ || mouseOn_) return;
  bytes.insert(0, kMouseReportingOn);
  mouseOn_ = true;
}

bool TtyTerminal::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd out = {fd_, POLLOUT, 0};
      if (poll(&out, 1, -1) < 0 && errno != EINTR) return false;
      if (out.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
      continue;
    }
    return false;
  }
  return true;
}

void TtyTerminal::EndOnHangUp() {
  hungUp_ = true;
  if (!closed_) Abandon();
  throw ProgramEnd{kHangUpExitCode};
}

std::optional<OpenedTerminal> OpenControllingTerminal(const DisplaySettings& settings, std::string& error,
                                                     StartCursor startCursor) {
  const TerminalDescription described = DescribeInChild(
      [&settings] { return DescribeTerminal(settings, [](const char* name) { return std::getenv(name); }); });
  if (const auto* refusal = std::get_if<std::string>(&described)) {
    error = *refusal;
    return std::nullopt;
  }
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("no terminal to draw on: /dev/tty: ") + std::strerror(errno);
    return std::nullopt;
  }
  return SetUp(fd, std::get<TerminalProfile>(described), error, startCursor);
}

std::optional<OpenedTerminal> AttachTerminal(int fd, std::string& error, const TerminalProfile& profile,
                                            StartCursor startCursor) {
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    error = std::string("cannot use the terminal: ") + std::strerror(errno);
    return std::nullopt;
  }
  return SetUp(own, profile, error, startCursor);
}

}  // namespace console
