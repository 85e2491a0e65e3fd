-- cc.Native over the in-house native layer, whose hooks the test sets.
kiln_test.set_native({ device_id = "0123456789abcdef0123456789abcdef01234567", device_name = "test rig" })

-- The activity indicator: shown once, hidden once.
cc.Native:showActivityIndicator()
cc.Native:showActivityIndicator()
T.eq(kiln_test.indicator(), true, "indicator shown")
cc.Native:hideActivityIndicator()
T.eq(kiln_test.indicator(), false, "one hide removes it")

-- An alert with a cancel button: indexes from 0 for the platform, from 1 for the listener.
local clicks = {}
local function listener(event)
    clicks[#clicks + 1] = event.action .. ":" .. event.buttonIndex
end
cc.Native:createAlert("Title", "Message", "Cancel")
T.eq(cc.Native:addAlertButton("One"), 1, "first added button after the cancel button")
T.eq(cc.Native:addAlertButton(nil), 2, "second")
cc.Native:createAlert("Other", "Ignored", nil)
local shown = kiln_test.alert()
T.eq(shown.title, "Title", "a second create keeps the first alert")
T.eq(table.concat(shown.buttons, ","), "Cancel,One,Button", "buttons, a nil title is Button")
T.eq(shown.shown, false, "not shown before showAlert")
cc.Native:showAlert(listener)
T.eq(kiln_test.alert().shown, true, "shown")
T.eq(kiln_test.click(0), true, "click the cancel button")
T.eq(table.concat(clicks, " "), "clicked:1", "cancel is button 1")
T.eq(kiln_test.alert(), nil, "a click removes the alert")
T.eq(kiln_test.click(0), false, "nothing to click")

-- Without a cancel button the first added button is 0.
cc.Native:createAlert(nil, nil, nil)
T.eq(cc.Native:addAlertButton("A"), 0, "first button without cancel")
T.eq(kiln_test.alert().title, "", "nil title")
cc.Native:showAlert(listener)
kiln_test.click(0)
T.eq(clicks[#clicks], "clicked:1", "its click is button 1")

-- cancelAlert sends nothing; a listener that is not a function only removes the alert.
cc.Native:createAlert("C", "M", "X")
cc.Native:showAlert(listener)
cc.Native:cancelAlert()
T.eq(kiln_test.alert(), nil, "cancelled alert gone")
T.eq(#clicks, 2, "cancel sends no event")
cc.Native:createAlert("C", "M", "X")
cc.Native:showAlert(42)
T.eq(kiln_test.click(0), true, "click without a listener")
T.eq(#clicks, 2, "no listener, no event")
T.eq(cc.Native:addAlertButton("late"), 0, "no alert: 0")

-- URLs go to the opener as they are; texts that are no URL are refused.
cc.Native:openURL("https://example.test/path?a=1;b=$(id)")
cc.Native:openURL("mailto:someone@example.test")
cc.Native:openURL("-x https://example.test")
cc.Native:openURL("no url")
cc.Native:openURL("http://a b")
cc.Native:openURL(nil)
local log = kiln_test.native_log()
T.eq(table.concat(log.opened, " "), "https://example.test/path?a=1;b=$(id) mailto:someone@example.test", "opened")

-- Device queries and vibration.
T.eq(cc.Native:getOpenUDID(), "0123456789abcdef0123456789abcdef01234567", "device id")
T.eq(cc.Native:getDeviceName(), "test rig", "device name")
cc.Native:vibrate()
cc.Native:vibrate()
T.eq(kiln_test.native_log().vibrations, 2, "vibrations")

-- Input text asks the dialog; without one the default value comes back.
kiln_test.set_native({ input = "typed" })
T.eq(cc.Native:getInputText("Name", "Your name?", "anon"), "typed", "typed text")
T.eq(kiln_test.native_log().asked[1], "Name|Your name?|anon", "asked with the texts")
kiln_test.set_native({})
T.eq(cc.Native:getInputText("Name", "Your name?", "anon"), "anon", "no dialog: the default")
T.eq(cc.Native:getInputText(nil, nil, nil), "", "nil default")

-- The built-in device id is stable and kept in the writable folder.
local id = cc.Native:getOpenUDID()
T.eq(#id, 40, "40 hex digits")
T.truthy(id:match("^%x+$"), "hex")
T.eq(cc.Native:getOpenUDID(), id, "stable")
T.truthy(#cc.Native:getDeviceName() > 0, "host name")
