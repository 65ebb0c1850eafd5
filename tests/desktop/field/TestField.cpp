// qc-test-field: another application for the desktop tests. It puts its first argument on the clipboard,
// shows a window with one text field, and says on standard output what the field holds each time it
// changes: "field: empty", "field: pasted" (exactly the clipboard text it put there) or
// "field: other N" (N characters of something else). The text itself is never printed. With
// --color RRGGBB before the text the field is filled with that colour and made 320x200, so that its
// window is known on the screen.
//
//   qc-test-field [--color RRGGBB] CLIPBOARD-TEXT
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

void say(const char* what) {
    std::printf("field: %s\n", what);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int first = 1;
    QString color;
    if (argc > 2 && std::string(argv[1]) == "--color") {
        color = QStringLiteral("#") + QString::fromLatin1(argv[2]);
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: qc-test-field [--color RRGGBB] CLIPBOARD-TEXT\n");
        return 2;
    }
    const QString clipboardText = QString::fromLocal8Bit(argv[first]);
    QApplication::clipboard()->setText(clipboardText, QClipboard::Clipboard);

    QLineEdit field;
    field.setWindowTitle(QStringLiteral("Quietcurtain test field"));
    field.setMinimumWidth(400);
    if (!color.isEmpty()) {
        field.setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; }").arg(color));
        field.setFixedSize(320, 200);
    }
    QObject::connect(&field, &QLineEdit::textChanged, [&clipboardText](const QString& text) {
        if (text.isEmpty()) {
            say("empty");
        } else if (text == clipboardText) {
            say("pasted");
        } else {
            std::printf("field: other %s\n", std::to_string(text.size()).c_str());
            std::fflush(stdout);
        }
    });
    field.show();
    QTimer::singleShot(0, &field, [] { say("ready"); });
    return QApplication::exec();
}
