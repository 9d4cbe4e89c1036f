#pragma once
// Splits one fuzz input into the fields a target needs. A NUL byte ends a field, so
// every field is ordinary text and the fuzzer can grow any of them independently.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace vx::fuzz {

inline QList<QByteArray> fields(const uint8_t* data, size_t size, int count) {
    QList<QByteArray> out;
    const auto* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (out.size() < count - 1) {
        const char* nul = static_cast<const char*>(memchr(p, '\0', size_t(end - p)));
        if (!nul) break;
        out << QByteArray(p, nul - p);
        p = nul + 1;
    }
    out << QByteArray(p, end - p);
    while (out.size() < count) out << QByteArray();
    return out;
}

inline QList<QString> textFields(const uint8_t* data, size_t size, int count) {
    QList<QString> out;
    for (const QByteArray& f : fields(data, size, count)) out << QString::fromUtf8(f);
    return out;
}

}  // namespace vx::fuzz
