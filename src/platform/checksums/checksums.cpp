/*
 * Looks up a file's published SHA-256 in a sums list and computes the SHA-256 of a file on disk,
 * both as lower-case hex, so that the caller can compare them.
 */
#include "platform/checksums/checksums.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <fstream>
#include <sstream>

namespace checksums {

std::string sumFor(const std::string& sums, const std::string& name) {
    std::istringstream lines(sums);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line needs 64 digits, a space at index 64 and at least one more character; "\r" is
        // stripped first so that CRLF lists match too.
        if (line.size() < 66 || line[64] != ' ') continue;
        const std::string hex = line.substr(0, 64);
        if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) continue;
        std::string file = line.substr(65);
        if (!file.empty() && (file[0] == '*' || file[0] == ' ')) file.erase(0, 1);
        if (file == name) return QByteArray::fromStdString(hex).toLower().toStdString();
    }
    return {};
}

std::string sha256OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) hash.addData(QByteArrayView(buffer, in.gcount()));
    if (in.bad()) return {};
    return hash.result().toHex().toStdString();
}

}  // namespace checksums
