#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Surgery on the head of a CREATE statement as SHOW CREATE gives it (a view, trigger,
// routine or event), in its own bytes: the character set it was written in is any that keeps
// ASCII as ASCII. Pure text work; nothing here talks to a server.
namespace tablemill {

// The account of the statement's DEFINER clause as written (`app`@`%`), empty when it has none.
QByteArray DefinerOf(QByteArrayView statement);

// The statement with its DEFINER clause made `DEFINER=<account>`, or taken out where `account`
// is empty (the creating account becomes the definer).
QByteArray WithDefiner(QByteArrayView statement, QByteArrayView account);

// A CREATE TRIGGER for the destination: the database names before the trigger's and the
// table's names are taken out (they would put it in the source's database), and so is an order
// clause (FOLLOWS or PRECEDES): the triggers are created in the source's order of action.
// With `table` (quoted), the trigger is on that table instead: a copy under another name.
// Returns an empty array when the text is not a CREATE TRIGGER.
QByteArray TriggerHere(QByteArrayView statement, QByteArrayView table = {});

// A CREATE EVENT whose status (ENABLE, DISABLE, DISABLE ON SLAVE) is made DISABLE, so that a
// copy does not start running the source's jobs. Empty when the text is not a CREATE EVENT.
QByteArray EventDisabled(QByteArrayView statement);

}  // namespace tablemill
