#pragma once

#include <QString>
#include <optional>

// The designed place and font size of one control, as the scaling keeps it in the control's
// "Tag" property: left, top, width, height and font size, each written in decimal and followed
// by one space, with one more space at the end.
struct GeometryRecord {
    static constexpr const char* kProperty = "Tag";

    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double fontSize = 0;

    QString toTag() const;
    // Reading stops at the first number without a space after it; it and the rest read 0. An
    // empty text is no record.
    static std::optional<GeometryRecord> fromTag(const QString& tag);

    friend bool operator==(const GeometryRecord&, const GeometryRecord&) = default;
};
