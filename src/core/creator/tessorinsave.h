// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// "Tessorin.save": the site address and the pack prefix remembered between
// runs, one line "address§prefix" ending in CR LF.

#include <QString>

#include <optional>

struct TessorinSave
{
    QString siteAddress;           // txtPRE
    std::optional<QString> prefix; // txtPREFIX; absent when the line has no "§"
};

// Creates the file empty when missing (as the window does on load; a failure
// to create it is harmless). Only the last line counts; an empty or missing
// last line gives nothing. Windows-1252 and UTF-8 files are both read.
std::optional<TessorinSave> readTessorinSave(const QString& path);

// Writes the one line anew, atomically: Windows-1252 when the text fits,
// UTF-8 otherwise. False with a reason when the file cannot be written.
bool writeTessorinSave(const QString& path, const QString& siteAddress, const QString& prefix,
                       QString* error = nullptr);
