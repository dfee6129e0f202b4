/*
 * Builds the voice configuration window. Two radio buttons pick which language's profile is
 * edited. Four combo boxes (voice, speed, pitch, volume) pass each pick straight to the shared
 * VoiceProfiles object, which applies it and speaks the sample sentence. The window counts as one
 * user of the speech library for as long as it exists: the constructor calls openSpeech and the
 * destructor calls closeSpeech, so the voice list comes from the library as this window started
 * it. fillLists rebuilds every list whenever the edited language changes. The save button only
 * writes the profiles to disk, because each edit took effect when it was picked.
 */
#include "study/ui/voicewindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/icons.h"
#include "study/ui/accessiblenames.h"

namespace wf {
namespace {

// Creates an unparented combo box with an object name to find it by and an accessible name for
// screen readers. Its minimum width of 6 characters is raised to 24 for the voice list.
QComboBox* list(const char* name, const char* label) {
    auto* box = new QComboBox;
    box->setObjectName(QString::fromUtf8(name));
    box->setAccessibleName(QString::fromUtf8(label));
    box->setMinimumContentsLength(6);
    return box;
}

}  // namespace

VoiceWindow::VoiceWindow(VoiceProfiles& voices, QWidget* parent)
    : QWidget(parent, Qt::Window), m_voices(voices) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Wordfern 语音配置");

    m_chinese = new QRadioButton("中文语音");
    m_chinese->setObjectName("单选框_中文");
    m_english = new QRadioButton("英文语音");
    m_english->setObjectName("单选框_英文");
    // Connected to clicked, not toggled, so the setChecked call in the constructor does not reach
    // edit; the constructor calls edit itself.
    connect(m_chinese, &QRadioButton::clicked, this, [this] { edit(Language::Chinese); });
    connect(m_english, &QRadioButton::clicked, this, [this] { edit(Language::English); });

    m_voice = list("组合框_角色", "角色");
    m_speed = list("组合框_语速", "语速");
    m_pitch = list("组合框_音高", "音高");
    m_volume = list("组合框_音量", "音量");
    m_voice->setMinimumContentsLength(24);
    // Long voice names are read whole, in the box and in its list.
    m_voice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_voice->view()->setAccessibleName("角色列表");
    m_voiceNote = new QLabel;
    m_voiceNote->setObjectName("标签_角色说明");
    m_voiceNote->setWordWrap(true);
    m_voiceNote->setForegroundRole(QPalette::PlaceholderText);
    // activated fires only when the user picks an item, never on the setCurrentIndex calls in
    // fillLists. Refilling the lists therefore never writes into the profile or makes the library
    // speak. The voice list carries no item data, so its text is the voice name.
    connect(m_voice, &QComboBox::activated, this, [this](int index) {
        m_voices.setVoice(m_edited, m_voice->itemText(index).toStdString());
    });
    // Number items carry their value as item data, so index 0 gives 1 and index 99 gives 100.
    connect(m_speed, &QComboBox::activated, this, [this](int index) {
        m_voices.setSpeed(m_edited, m_speed->itemData(index).toInt());
    });
    connect(m_pitch, &QComboBox::activated, this, [this](int index) {
        m_voices.setPitch(m_edited, m_pitch->itemData(index).toInt());
    });
    connect(m_volume, &QComboBox::activated, this, [this](int index) {
        m_voices.setVolume(m_edited, m_volume->itemData(index).toInt());
    });

    auto* save = new QPushButton("保存");
    save->setObjectName("按钮_保存");
    save->setIcon(themedIcon("document-save"));
    save->setAutoDefault(false);
    // Writes both profiles, not only the one shown.
    connect(save, &QPushButton::clicked, this, [this] { m_voices.save(); });

    auto* languages = new QHBoxLayout;
    languages->addWidget(m_chinese);
    languages->addWidget(m_english);
    languages->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow("角色", m_voice);
    form->addRow(QString(), m_voiceNote);
    form->addRow("语速", m_speed);
    form->addRow("音高", m_pitch);
    form->addRow("音量", m_volume);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(languages);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Opening starts the library anew; the profiles are applied again before the next speech.
    m_voices.openSpeech();
    // setChecked emits no clicked signal, so edit is called next to fill the lists for the Chinese
    // profile, which matches m_edited's initial value.
    m_chinese->setChecked(true);
    edit(Language::Chinese);
    nameUncaptionedControls(this);
}

// Releases this window's use of the speech library; the library is shut down only if no other user
// remains.
VoiceWindow::~VoiceWindow() {
    m_voices.closeSpeech();
}

// Records which profile later list picks write to, then rebuilds every list from that profile.
void VoiceWindow::edit(Language language) {
    m_edited = language;
    fillLists();
}

void VoiceWindow::fillLists() {
    // Clearing first keeps items from piling up across language switches.
    for (QComboBox* box : {m_volume, m_pitch, m_speed, m_voice}) box->clear();
    // The lists offer only 1 to 100. A stored value outside that range still shows, because it
    // appears only as placeholder text.
    for (int n = 1; n <= 100; ++n) {
        for (QComboBox* box : {m_volume, m_pitch, m_speed}) box->addItem(QString::number(n), n);
    }
    for (const std::string& voice : m_voices.voices()) m_voice->addItem(QString::fromStdString(voice));
    // Nothing is chosen among the numbers: each list shows what the profile holds until the
    // learner picks another. The voice list shows the installed voice that speaks, by its real
    // name, and says so when the profile names one that is not installed.
    const VoiceProfile profile = m_voices.profile(m_edited);
    const std::pair<QComboBox*, QString> shown[] = {
        {m_speed, QString::number(profile.speed)},
        {m_pitch, QString::number(profile.pitch)},
        {m_volume, QString::number(profile.volume)},
    };
    // At index -1 a box shows its placeholder. For example, a stored speed of 66 reads "66" while
    // no item is selected.
    for (const auto& [box, text] : shown) {
        box->setPlaceholderText(text);
        box->setCurrentIndex(-1);
    }
    const QString stored = QString::fromStdString(profile.voice);
    const QString speaking = QString::fromStdString(m_voices.effectiveVoice(m_edited));
    // findText gives -1 when the speaking voice is not in the list. That happens when nothing
    // suitable is installed and effectiveVoice falls back to the stored name; the box then shows
    // the stored name as its placeholder.
    const int installed = m_voice->findText(speaking);
    m_voice->setPlaceholderText(stored);
    m_voice->setCurrentIndex(installed);
    // For example, the profile stores "A", which is not installed, and the best installed voice is
    // "B": installed is at least 0, stored is not empty and "A" differs from "B", so the note
    // appears. An empty stored name never shows the note.
    const bool substituted = installed >= 0 && !stored.isEmpty() && stored != speaking;
    m_voiceNote->setText(substituted ? QString("设置中的“%1”没有安装，现在用“%2”朗读。")
                                           .arg(stored, speaking)
                                     : QString());
    m_voiceNote->setVisible(substituted);
}

}  // namespace wf
