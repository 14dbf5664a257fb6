#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

// Every message box and file dialog of the program goes through here, so a test can answer
// them without a modal loop and see what the user would have been told.
class MessageService {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, YesNo, OkCancel, YesNoCancel };
    enum class Answer { Ok, Yes, No, Cancel };

    struct Message {
        QString text;
        QString title;
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
    };

    struct FileRequest {
        bool save = false;
        bool folder = false; // a folder is chosen, not a file
        QString caption;
        QString directory;
        QString filter;
        QString defaultSuffix;
        bool confirmOverwrite = true; // exports replace their file without asking
    };

    // A line or a few lines of text the user types (a reason, a note).
    struct TextRequest {
        QString title;
        QString label;
        QString text; // what the field starts with
        bool multiLine = false;
    };

    using Responder = std::function<Answer(const Message&)>;
    using FileResponder = std::function<QString(const FileRequest&)>;
    using TextResponder = std::function<std::optional<QString>(const TextRequest&)>;

    static Answer show(QWidget* parent, const Message& message);
    static Answer show(
        QWidget* parent, const QString& text, const QString& title, Icon icon, Buttons buttons = Buttons::Ok);
    // The warning of a delete command that finds no current record.
    static void warnNothingToDelete(QWidget* parent);
    // A question that acts on Yes only.
    static bool confirm(QWidget* parent, const QString& text, const QString& title, Icon icon = Icon::Question);

    // The box show() runs, for a look at it without its modal loop.
    static std::unique_ptr<QMessageBox> makeBox(QWidget* parent, const Message& message);

    // An empty result means the user cancelled. Caps Lock is held off while the dialog is
    // open: file names are case-sensitive.
    static QString fileName(QWidget* parent, const FileRequest& request);

    // What the user typed; none when the dialog was cancelled.
    static std::optional<QString> text(QWidget* parent, const TextRequest& request);

    // The program's title, the caption of the error display. Window titles carry nothing
    // of it: each is exactly the title its window sets.
    static QString applicationTitle();

    // Tests answer here instead of a user; nullptr restores the real dialogs.
    static void setResponder(Responder responder);
    static void setFileResponder(FileResponder responder);
    static void setTextResponder(TextResponder responder);
};
