// "Wordfern 语音配置": the two voice profiles edited through four lists, each change applied and
// heard at once, kept in sc.ini by "保存".
#pragma once

#include <QWidget>

#include "study/voiceprofiles.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace wf {

class VoiceWindow : public QWidget {
    Q_OBJECT
  public:
    explicit VoiceWindow(VoiceProfiles& voices, QWidget* parent = nullptr);
    ~VoiceWindow() override;

    Language editedLanguage() const { return m_edited; }

  private:
    void edit(Language language);
    void fillLists();

    VoiceProfiles& m_voices;
    Language m_edited = Language::Chinese;
    QRadioButton* m_chinese = nullptr;
    QRadioButton* m_english = nullptr;
    QComboBox* m_voice = nullptr;
    QLabel* m_voiceNote = nullptr;
    QComboBox* m_speed = nullptr;
    QComboBox* m_pitch = nullptr;
    QComboBox* m_volume = nullptr;
};

}  // namespace wf
