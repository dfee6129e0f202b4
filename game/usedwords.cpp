#include "game/usedwords.h"

namespace wf {

namespace {

// A text that only grew still starts with what was indexed of it.
bool grewFrom(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void UsedWords::catchUp(const std::string& text, Indexed& indexed) {
    for (std::size_t p = text.find('.', indexed.scanned); p != std::string::npos;
         p = text.find('.', p + 1)) {
        // Every end of the stretch before this "." is a word followed by ".".
        std::string_view segment(text.data() + indexed.segmentStart, p - indexed.segmentStart);
        for (std::size_t length = 1; length <= segment.size() && length <= m_limit; ++length) {
            m_ends.emplace(segment.substr(segment.size() - length));
        }
        indexed.segmentStart = p + 1;
    }
    indexed.scanned = text.size();
}

void UsedWords::update(const std::string& userUsed, const std::string& systemUsed) {
    if (!grewFrom(userUsed, m_userText) || !grewFrom(systemUsed, m_systemText)) {
        m_ends.clear();
        m_user = {};
        m_system = {};
    }
    m_userText = userUsed;
    m_systemText = systemUsed;
    m_joined = userUsed + " " + systemUsed;
    catchUp(m_userText, m_user);
    catchUp(m_systemText, m_system);
}

bool UsedWords::contains(std::string_view word) const {
    // A user text ending without "." would join its tail to the system's first word.
    bool joinable = m_userText.empty() || m_userText.back() == '.';
    if (word.empty() || word.size() > m_limit || word.front() == ' ' ||
        word.find('.') != std::string_view::npos || !joinable) {
        return m_joined.find(std::string(word) + ".") != std::string::npos;
    }
    return m_ends.contains(std::string(word));
}

}  // namespace wf
