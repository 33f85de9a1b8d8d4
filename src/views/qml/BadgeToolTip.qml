import QtQuick.Controls.Basic

// The readiness badge's tool tip, made the first time a host is not ready.
ToolTip {
    delay: 300
}
