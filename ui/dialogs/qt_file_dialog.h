#pragma once

#include "file_dialog_service.h"

class QWidget;

namespace kw {

/// The file dialog on QFileDialog.
class QtFileDialog : public FileDialogService
{
public:
    explicit QtFileDialog(QWidget *parent = nullptr) : m_parent(parent) {}
    FileDialogResult run(const FileDialogRequest &request) override;

private:
    QWidget *m_parent;
};

} // namespace kw
