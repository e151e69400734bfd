// The station dialog: a name and a stream URL, for adding a favorite ("Add Radio Station") or
// editing one ("Edit Station").
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

namespace radio {

class StationDialog : public QDialog {
public:
    enum class Mode { kAdd, kEdit };
    StationDialog(QWidget* owner, Mode mode, const std::string& name, const std::string& url);

    // The texts typed, blanks (spaces and tabs) stripped from both ends.
    std::string name() const;
    std::string url() const;

    void accept() override;

private:
    Mode mode_;
    QLineEdit* name_;
    QLineEdit* url_;
};

// Add mode: asks for a station (the URL pre-filled with `initialUrl`) and adds it to the
// favorites. True when one was added.
bool addStation(QWidget* owner, const std::string& initialUrl);

}  // namespace radio
