#pragma once

#include "lookandfeel/PortFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** An output row's port box: ports "1" to "32". Only a right-click opens the list, and the next
    right-click anywhere closes it, so a stray click on the matrix never reroutes a row; a port is
    chosen from the list with a left click. Its colour tells what feeds the row, from the
    arrangement as the matrix shows it. */
template<typename Matrix, typename Column>
class MatrixComboBox : public juce::ComboBox, public PortFeedSource
{
public:
    static constexpr int numPorts = 32;

    MatrixComboBox(Matrix& m, int row)
        : matrix(m)
        , rowIndex(row)
    {
        for (int port = 1; port <= numPorts; ++port)
            addItem(juce::String(port), port);
        setWantsKeyboardFocus(false);
    }

    ~MatrixComboBox() override { stopWatching(); }

    /** The user chose a port from the list. */
    std::function<void(int)> onPortChosen;

    PortFeed getPortFeed() const override
    {
        PortFeed feed = PortFeed::none;
        if (matrix.getRowsWithActiveVoices().contains(rowIndex))
            feed = PortFeed::activeVoice;
        if (matrix.isLowerSplitActive() && matrix.isRouted(rowIndex, Matrix::lowVoiceIndex))
            feed = PortFeed::low;
        if (matrix.isUpperSplitActive() && matrix.isRouted(rowIndex, Matrix::melVoiceIndex))
            feed = PortFeed::mel;
        return feed;
    }

    void mouseDown(const juce::MouseEvent& event) override
    {
        if (!event.mods.isPopupMenu())
            return;

        if (listShowing)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            listShowing = false;
        }
        else
        {
            openingPress = event.eventTime;
            showPopup();
        }
    }

    void mouseUp(const juce::MouseEvent&) override {}

    void showPopup() override
    {
        juce::PopupMenu menu;
        menu.setLookAndFeel(&getLookAndFeel());
        for (int port = 1; port <= numPorts; ++port)
            menu.addItem(port, juce::String(port), true, port == getSelectedId());

        listShowing = true;
        leftPressSinceOpening = false;
        // The list may be drawn over this box: the mouse is watched wherever it goes.
        juce::Desktop::getInstance().addGlobalMouseListener(&watcher);
        juce::Component::SafePointer<MatrixComboBox> safeThis(this);
        menu.showMenuAsync(juce::PopupMenu::Options()
                               .withTargetComponent(this)
                               .withMinimumWidth(getWidth())
                               .withMaximumNumColumns(4)
                               .withStandardItemHeight(juce::jmax(12, getHeight())),
                           [safeThis](int result)
                           {
                               if (safeThis == nullptr)
                                   return;
                               safeThis->listShowing = false;
                               safeThis->stopWatching();
                               if (result != 0 && safeThis->leftPressSinceOpening && safeThis->onPortChosen)
                                   safeThis->onPortChosen(result);
                           });
    }

    bool isListShowing() const { return listShowing; }

private:
    /** Sees every press while the list shows: a right press closes it without a choice. */
    struct PressWatcher : juce::MouseListener
    {
        explicit PressWatcher(MatrixComboBox& b)
            : box(b)
        {
        }

        void mouseDown(const juce::MouseEvent& event) override
        {
            if (!box.listShowing || event.eventTime == box.openingPress)
                return;
            if (event.mods.isPopupMenu())
            {
                box.leftPressSinceOpening = false;
                juce::PopupMenu::dismissAllActiveMenus();
            }
            else
            {
                box.leftPressSinceOpening = true;
            }
        }

        MatrixComboBox& box;
    };

    void stopWatching() { juce::Desktop::getInstance().removeGlobalMouseListener(&watcher); }

    Matrix& matrix;
    const int rowIndex;
    bool listShowing = false;
    bool leftPressSinceOpening = false;
    juce::Time openingPress;
    PressWatcher watcher{*this};
};
