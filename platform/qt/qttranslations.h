// Qt's own Chinese translations, so that standard buttons and dialogs (是, 否, 确定, 取消) speak
// the language of the rest of the program whatever the system's locale.
#pragma once

class QCoreApplication;
class QTranslator;

namespace wf {

// Installs the translator on app (which owns it) and returns it; nullptr when the distribution's
// Qt translations are not installed, in which case the buttons stay in English.
QTranslator* installQtChineseTranslations(QCoreApplication& app);

}  // namespace wf
