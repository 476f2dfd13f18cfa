#include "term/terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "host/cp437.h"
#include "term/key_reader.h"
#include "term/presenter.h"
#include "term/signals.h"

namespace vv::term {
namespace {

class Terminal;
Terminal* g_open = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

bool same_device(int a, int b) {
    struct stat sa {}, sb {};
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// Standard output is a plain stream until the program first clears the
// screen; from then on the screen is the alternate screen of the terminal,
// drawn from the cell screen. While it is up, text for standard output is
// already on the cell screen (DOS shows printf there too), so it is written
// again only when standard output is not that terminal (redirected to a file
// or a pipe). Keys come from the terminal, which the full screen also uses
// when standard input or output is redirected (/dev/tty); a key wait before
// the first clear brings the full screen up too, since keys need it.
//
// Ending signals follow host::Interrupted: held from flash_busy(true) to
// flash_busy(false) and thrown there, otherwise thrown from the next call,
// and a key wait wakes for them at once. Ctrl-Z is held the same way and
// then stops the program, the terminal restored, until it is continued.
class Terminal final : public host::Frontend {
public:
    explicit Terminal(HostPrompt* prompt) : prompt_(prompt) {
        g_open = this;
        g_previous_terminate = std::set_terminate(on_terminate);
    }

    ~Terminal() override {
        leave_full_screen();
        std::set_terminate(g_previous_terminate);
        g_open = nullptr;
    }

    uint16_t read_key(const Screen& screen, KeyWait) override {
        act_on_signals();
        enter_full_screen();
        presenter_->show(screen);
        for (;;) {
            const KeyReader::Result r = keys_->next(signals_.wake_fd());
            switch (r.event) {
            case KeyReader::Event::key:
                if (prompt_ != nullptr && r.word == kPromptKey) {
                    host_prompt();
                    break;
                }
                // Nothing is chosen blind while the screen cannot be seen.
                if (!presenter_->too_small()) return r.word;
                break;
            case KeyReader::Event::wake:
                act_on_signals();
                break;
            case KeyReader::Event::closed:
                throw host::Interrupted{SIGHUP};
            }
        }
    }

    void present(const Screen& screen) override {
        act_on_signals();
        enter_full_screen();
        presenter_->show(screen);
    }

    void write_stdout(const char* bytes, size_t size) override {
        act_on_signals();
        if (presenter_ == nullptr || !stdout_is_screen_) {
            const std::string text = host::stream_to_utf8(bytes, size);
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        }
        act_on_signals();  // a reader that went away shows as SIGPIPE
    }

    // A line on the terminal under the full screen would garble it: there
    // it goes only to a redirected standard error.
    void write_stderr(const char* bytes, size_t size) override {
        act_on_signals();
        if (presenter_ == nullptr || ::isatty(STDERR_FILENO) == 0) {
            const std::string text = host::stream_to_utf8(bytes, size);
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fflush(stderr);
        }
        act_on_signals();
    }

    // Holds nest (a batch card holds around its update's own hold); the
    // outermost end acts on what was held.
    void flash_busy(bool busy) override {
        if (busy) {
            if (busy_ == 0) act_on_signals();
            ++busy_;
        } else {
            if (busy_ > 0) --busy_;
            if (busy_ == 0) act_on_signals();
        }
    }

    void leave_full_screen() {
        if (presenter_ != nullptr) presenter_->restore();
        presenter_.reset();
        keys_.reset();
        if (tty_ != nullptr) std::fclose(tty_);
        tty_ = nullptr;
    }

private:
    static void on_terminate() {
        if (g_open != nullptr) g_open->leave_full_screen();
        if (g_previous_terminate != nullptr) g_previous_terminate();
        std::abort();
    }

    void act_on_signals() {
        signals_.drain();
        if (busy_ == 0 && signals_.take_suspend()) suspend();
        if (presenter_ != nullptr) {
            if (signals_.take_continued()) presenter_->continued();
            if (signals_.take_resized()) presenter_->resized();
        }
        if (busy_ == 0 && signals_.pending() != 0) throw host::Interrupted{signals_.take_pending()};
    }

    // The host's prompt line until a second Ctrl-]: typed keys edit it,
    // Enter runs it and shows the answer; the program sees none of them.
    void host_prompt() {
        static constexpr char kLead[] = "emulator> ";
        std::string line;
        const std::string opening = prompt_->opening();
        std::string answer = opening.empty() ? "" : "-- " + opening;
        for (;;) {
            presenter_->show_prompt(answer.empty() ? kLead + line : kLead + line + "   " + answer,
                                    static_cast<int>(sizeof kLead - 1 + line.size()));
            const KeyReader::Result r = keys_->next(signals_.wake_fd());
            if (r.event == KeyReader::Event::closed) throw host::Interrupted{SIGHUP};
            if (r.event == KeyReader::Event::wake) {
                act_on_signals();
                continue;
            }
            if (r.word == kPromptKey) break;
            const auto ch = static_cast<char>(r.word & 0xFF);
            if (r.word == kEnterKey) {
                answer = line.empty() ? "" : "-- " + prompt_->run(line);
                line.clear();
            } else if (r.word == kBackspaceKey) {
                if (!line.empty()) line.pop_back();
            } else if (ch >= 0x20 && ch < 0x7F && line.size() < kPromptMax) {
                line += ch;
                answer.clear();
            }
        }
        presenter_->hide_prompt();
    }

    // Ctrl-Z: the terminal as it was found while the job is stopped, the
    // screen drawn again when it goes on.
    void suspend() {
        if (presenter_ != nullptr) presenter_->suspend();
        signals_.stop_process();
        if (presenter_ != nullptr) presenter_->continued();
        signals_.take_continued();
    }

    void enter_full_screen() {
        if (presenter_ != nullptr) return;
        std::fflush(stdout);
        std::FILE* in = stdin;
        std::FILE* out = stdout;
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
            const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
            if (fd < 0 || (tty_ = fdopen(fd, "r+")) == nullptr) {
                if (fd >= 0) close(fd);
                throw std::runtime_error(
                    "the full-screen interface needs a terminal, and neither standard input "
                    "and output nor /dev/tty is one");
            }
            in = out = tty_;
        }
        stdout_is_screen_ = isatty(STDOUT_FILENO) && same_device(STDOUT_FILENO, fileno(out));
        signals_.take_resized();  // the presenter starts at the current size
        presenter_ = std::make_unique<Presenter>(in, out);
        keys_ = std::make_unique<KeyReader>(fileno(in));
    }

    static constexpr uint16_t kEnterKey = 0x1C0D;
    static constexpr uint16_t kBackspaceKey = 0x0E08;
    static constexpr size_t kPromptMax = 60;

    HostPrompt* prompt_;
    SignalWatch signals_;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<KeyReader> keys_;
    std::FILE* tty_ = nullptr;
    bool stdout_is_screen_ = false;
    int busy_ = 0;
};

}  // namespace

std::unique_ptr<host::Frontend> open_terminal(HostPrompt* prompt) {
    return std::make_unique<Terminal>(prompt);
}

}  // namespace vv::term
