// Qt's own texts (file and printer dialogs, standard buttons) and its locale
// (calendar month and day names) in the interface language.
#pragma once

#include <QTranslator>

class QtOwnTexts {
 public:
  QtOwnTexts() = default;
  ~QtOwnTexts();  // back to Qt's English
  QtOwnTexts(const QtOwnTexts&) = delete;
  QtOwnTexts& operator=(const QtOwnTexts&) = delete;

  // Hebrew: Qt's Hebrew catalogue installed and the Hebrew locale the default;
  // English: Qt's built-in English and the US English locale. A missing
  // catalogue is named once on the console and leaves Qt's texts in English.
  void follow(bool english);
  bool hebrewInstalled() const { return installed_; }

 private:
  QTranslator hebrew_;
  bool tried_ = false;
  bool loaded_ = false;
  bool installed_ = false;
};
