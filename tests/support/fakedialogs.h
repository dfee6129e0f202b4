// Dialogs for tests: answers come from scripted queues, everything shown is recorded.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace wf::test {

// Each dialog call appends a Shown record and then takes its answer from the front of that kind's
// queue; the answer… methods fill the queues in order.
class FakeDialogs : public Dialogs {
  public:
    enum class Kind { Message, Ask, Input, OpenFile, SaveFile };
    struct Shown {
        Kind kind;
        // The prompt or message; for OpenFile this holds the filter, and for SaveFile the
        // suggested name.
        std::string text;
        std::string title;
        std::optional<Icon> icon;
    };

    void message(std::string_view text, std::string_view title, Icon icon) override {
        m_shown.push_back({Kind::Message, std::string(text), std::string(title), icon});
    }
    // Without a scripted answer the question is answered as if the box was closed.
    DialogButton ask(std::string_view text, std::string_view title, DialogButtons buttons,
                     std::optional<Icon> icon) override {
        m_shown.push_back({Kind::Ask, std::string(text), std::string(title), icon});
        if (!m_answers.empty()) {
            DialogButton answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        // The fallback is Ok for an Ok box, No for Yes/No, and Cancel otherwise.
        return buttons == DialogButtons::Ok      ? DialogButton::Ok
               : buttons == DialogButtons::YesNo ? DialogButton::No
                                                 : DialogButton::Cancel;
    }
    std::optional<std::string> input(std::string_view prompt, std::string_view title,
                                     std::string_view initial) override {
        m_shown.push_back({Kind::Input, std::string(prompt), std::string(title), std::nullopt});
        // An empty queue acts like a cancelled box, and a queued nullopt cancels one chosen turn
        // while later turns still get answers; the initial text is ignored.
        if (m_inputs.empty()) return std::nullopt;
        auto answer = m_inputs.front();
        m_inputs.pop_front();
        return answer;
    }
    std::optional<std::filesystem::path> openFile(std::string_view title,
                                                  std::string_view filter) override {
        m_shown.push_back({Kind::OpenFile, std::string(filter), std::string(title), std::nullopt});
        if (m_files.empty()) return std::nullopt;
        auto answer = m_files.front();
        m_files.pop_front();
        return answer;
    }

    // Recorded with the suggested name as its text.
    std::optional<std::filesystem::path> saveFile(std::string_view title, std::string_view filter,
                                                  std::string_view suggested) override {
        m_shown.push_back({Kind::SaveFile, std::string(suggested), std::string(title), std::nullopt});
        if (m_saveFiles.empty()) return std::nullopt;
        auto answer = m_saveFiles.front();
        m_saveFiles.pop_front();
        return answer;
    }

    void answerAsk(DialogButton button) { m_answers.push_back(button); }
    // Each call queues exactly one answer for the next input() call that has none of its own.
    void answerInput(std::optional<std::string> text) { m_inputs.push_back(std::move(text)); }
    void answerOpenFile(std::optional<std::filesystem::path> file) {
        m_files.push_back(std::move(file));
    }
    void answerSaveFile(std::optional<std::filesystem::path> file) {
        m_saveFiles.push_back(std::move(file));
    }

    const std::vector<Shown>& shown() const { return m_shown; }
    // Only the records are cleared; answers still queued stay for later calls.
    void clear() { m_shown.clear(); }

  private:
    std::vector<Shown> m_shown;
    std::deque<DialogButton> m_answers;
    std::deque<std::optional<std::string>> m_inputs;
    std::deque<std::optional<std::filesystem::path>> m_files;
    std::deque<std::optional<std::filesystem::path>> m_saveFiles;
};

}  // namespace wf::test
