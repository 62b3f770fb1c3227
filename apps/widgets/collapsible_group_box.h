#pragma once
// A checkable group box whose contents are hidden while it is unchecked.

#include <QGroupBox>

namespace omb {

class CollapsibleGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit CollapsibleGroupBox(const QString& title, QWidget* parent = nullptr);
    explicit CollapsibleGroupBox(QWidget* parent = nullptr) : CollapsibleGroupBox(QString(), parent) {}

private:
    void onToggled(bool on);

protected:
    void childEvent(QChildEvent* event) override;
};

} // namespace omb
