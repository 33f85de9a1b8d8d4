import QtQuick
import QtQuick.Layouts

Flickable {
    id: page

    readonly property string reviewFormUrl: "https://ferrywick.app/feedback/idea"
    readonly property string bugFormUrl: "https://ferrywick.app/feedback/bug"

    contentHeight: Math.max(height, column.implicitHeight + 56)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: column
        x: 30
        y: 30
        width: page.width - 60
        height: page.contentHeight - 56
        spacing: 18

        PageHeader {
            Layout.fillWidth: true
            title: "Feedback"
            subtitle: "Tell us what should be better."
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            FeedbackCard {
                Layout.fillWidth: true
                title: "Leave a Review"
                subtitle: "A quick review helps shape the app."
                systemImage: "star.bubble"
                url: page.reviewFormUrl
            }
            FeedbackCard {
                Layout.fillWidth: true
                title: "Bug or Feedback"
                subtitle: "Report rough edges, broken flows, or ideas."
                systemImage: "wrench.and.screwdriver"
                url: page.bugFormUrl
            }
        }
        Item { Layout.fillHeight: true }
    }
}
