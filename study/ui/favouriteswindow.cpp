/*
 * Shows the learner's collection files as a tree, each file a top-level item with its words as
 * children, and lists the fields of a chosen word on the right. load fills m_favourites and
 * rebuilds the tree. A click, or Enter in the tree, stores the word's 1-based number in m_selected
 * and fills the list. Play and remove then act on that data, and a removal rewrites the file and
 * calls load again. A word with an mp3 plays through an MCI alias; a word without one is spoken
 * through the voice profiles, whose speech is opened on first use and closed with the window.
 */
#include "study/ui/favouriteswindow.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTreeWidget>

#include "home/programfolder.h"
#include "platform/audio/mcicommands.h"
#include "platform/dialogs.h"
#include "platform/qt/icons.h"
#include "platform/qt/widgets.h"
#include "study/examples.h"
#include "study/voiceprofiles.h"

namespace wf {
namespace {

// The item data role holding each tree item's word number: 0 on a file's item, otherwise a 1-based
// index into m_favourites.words.
constexpr int kIndexRole = Qt::UserRole;
// Every recording here plays under this one alias, so the destructor can close whatever is playing
// by name.
constexpr std::string_view kFavouriteAlias = "收藏_播放";

}  // namespace

FavouritesWindow::FavouritesWindow(VoiceProfiles& voices, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_voices(voices), m_dialogs(dialogs) {
    // Closing the window deletes it, so the destructor that stops playback and speech runs on
    // every close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Wordfern_收藏");
    m_tree = new QTreeWidget;
    m_tree->setObjectName("树型框1");
    m_tree->setAccessibleName("收藏的单词");
    m_tree->setHeaderHidden(true);
    // Both views send their key presses through this window's eventFilter, which turns Delete,
    // Enter and Space into actions.
    m_tree->installEventFilter(this);
    m_fields = new QListWidget;
    m_fields->setObjectName("列表框1");
    m_fields->setAccessibleName("单词详情");
    m_fields->setWordWrap(true);
    m_fields->installEventFilter(this);
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { showFavourite(item); });
    m_play = button("按钮_播放", "播放(&P)");
    m_play->setAccessibleName("播放这个单词");
    m_play->setIcon(themedIcon("media-playback-start"));
    m_play->setToolTip("播放这个单词的录音，没有录音时朗读它（空格键）");
    m_remove = button("按钮_删除", "删除(&R)");
    m_remove->setAccessibleName("从收藏中删除");
    m_remove->setIcon(themedIcon("edit-delete"));
    m_remove->setToolTip("把这个单词从收藏中删除（Delete 键）");
    connect(m_play, &QPushButton::clicked, this, [this] { playSelected(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { removeSelected(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_play);
    buttons->addWidget(m_remove);
    auto* right = new QVBoxLayout;
    right->addWidget(m_fields, 1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(right, 2);
    resize(640, 400);
}

FavouritesWindow::~FavouritesWindow() {
    // Closing the alias ends any recording still playing; speech is closed only when playSelected
    // opened it.
    mciClose(kFavouriteAlias);
    if (m_speechOpen) m_voices.closeSpeech();
}

bool FavouritesWindow::load() {
    const std::vector<std::filesystem::path> files =
        collectionFiles(schoolFolder() / "collection");
    m_fields->clear();
    for (const auto& path : files) m_fields->addItem(qt(path.string()));
    // With no collection file the learner is told and false is returned, leaving the tree and
    // m_favourites as they were.
    if (files.empty()) {
        m_dialogs.message("收藏空空如也!", "收藏消息", Icon::Information);
        return false;
    }
    m_favourites = loadFavourites(files, m_dialogs);
    m_tree->clear();
    for (const FavouriteFile& file : m_favourites.files) {
        // A file's item carries 0, so clicking it toggles it open or shut instead of showing a
        // word.
        auto* top = new QTreeWidgetItem(m_tree, QStringList{qt(file.name)});
        top->setData(0, kIndexRole, 0);
        // file.words holds 1-based numbers into m_favourites.words: number 1 is element 0.
        for (int index : file.words) {
            auto* child = new QTreeWidgetItem(
                top, QStringList{qt(m_favourites.words[static_cast<std::size_t>(index - 1)].en)});
            child->setData(0, kIndexRole, index);
        }
    }
    m_fields->clear();
    // The first file becomes current, but no word is shown until the learner picks one, and
    // m_selected keeps its earlier value.
    if (m_tree->topLevelItemCount() > 0) m_tree->setCurrentItem(m_tree->topLevelItem(0));
    m_tree->setFocus();
    return true;
}

void FavouritesWindow::showFavourite(QTreeWidgetItem* item) {
    if (!item) return;
    // m_selected is set even for a file item, to 0, so playSelected does nothing until a word is
    // picked again.
    m_selected = item->data(0, kIndexRole).toInt();
    if (m_selected <= 0) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    // A number past the end of words means the loaded data disagree; the learner is told and the
    // list keeps its previous lines.
    if (m_selected > static_cast<int>(m_favourites.words.size())) {
        m_dialogs.message("收藏数据错误!", kDefaultTitle, Icon::Error);
        return;
    }
    m_fields->clear();
    const WordEntry& word = m_favourites.words[static_cast<std::size_t>(m_selected - 1)];
    // As on the Learn screen: the offline phonetic unless the stored example block has one.
    for (const std::string& line : favouriteLines(word, offlinePhoneticLine(word.en, word.sentence))) {
        m_fields->addItem(qt(line));
    }
    // Focus moves to the list, so Space plays the shown word straight away.
    m_fields->setCurrentRow(0);
    m_fields->setFocus();
}

void FavouritesWindow::playSelected() {
    // Play follows the word last shown through m_selected, not the tree's current item.
    if (m_selected <= 0 || m_selected > static_cast<int>(m_favourites.words.size())) return;
    const WordEntry& word = m_favourites.words[static_cast<std::size_t>(m_selected - 1)];
    if (!word.mp3.empty()) {
        mciPlay(storedFilePath(word.mp3).string(), kFavouriteAlias);
        return;
    }
    // Speech is opened and the profiles loaded once, on the first word without a recording;
    // m_speechOpen tells the destructor to close it.
    if (!m_speechOpen) {
        m_voices.openSpeech();
        m_voices.load();
        m_speechOpen = true;
    }
    m_voices.speakText(Language::English, word.en);
}

void FavouritesWindow::removeSelected() {
    // Removal follows the tree's current item, so Delete also works on a word only highlighted
    // with the arrows and never shown.
    QTreeWidgetItem* item = m_tree->currentItem();
    const int index = item ? item->data(0, kIndexRole).toInt() : 0;
    if (index <= 0 || index > static_cast<int>(m_favourites.words.size())) return;
    // Only the first file whose list holds the number is asked about; the loop returns after it,
    // whatever the answer.
    for (const FavouriteFile& file : m_favourites.files) {
        const auto at = std::find(file.words.begin(), file.words.end(), index);
        if (at == file.words.end()) continue;
        const std::string& en = m_favourites.words[static_cast<std::size_t>(index - 1)].en;
        if (m_dialogs.ask("要把 " + en + " 从收藏“" + file.name + "”中删除吗？", "收藏消息",
                          DialogButtons::YesNo, Icon::Question) != DialogButton::Yes) {
            return;
        }
        // The entry is the word's position in that file's list: with words {4, 7, 9} and index 7,
        // entry is 1.
        const auto entry = static_cast<std::size_t>(at - file.words.begin());
        // After a successful removal the whole window reloads, which rebuilds the tree and makes
        // the first file current again.
        if (removeFavourite(file.path, entry, m_dialogs)) load();
        return;
    }
}

// Keys handled here are consumed by returning true; every other event goes on to QWidget's default
// handling.
bool FavouritesWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((watched == m_tree || watched == m_fields) && key == Qt::Key_Delete) {
            removeSelected();
            return true;
        }
        if (watched == m_tree && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            showFavourite(m_tree->currentItem());
            return true;
        }
        if (watched == m_fields && key == Qt::Key_Space) {
            playSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace wf
