#pragma once

#include "presentation/router/route_state.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kivoru {

// The arguments that the route table takes from a location for the screens that have any.
// A missing optional query parameter is none; a flag is true only for its one exact text.

struct BoardScreenArguments {
    QString boardId;
    // The patient's user id when the board is opened from a patient's workspace.
    std::optional<QString> workspace;
    // The board is shown from the inspection store.
    bool inspect = false;
    // The inspected user's id.
    std::optional<QString> uid;
    friend bool operator==(const BoardScreenArguments &, const BoardScreenArguments &) = default;
};

struct BoardEditScreenArguments {
    QString boardId;
    std::optional<QString> workspace;
    friend bool operator==(const BoardEditScreenArguments &, const BoardEditScreenArguments &) = default;
};

struct BoardSettingsScreenArguments {
    QString boardId;
    friend bool operator==(const BoardSettingsScreenArguments &, const BoardSettingsScreenArguments &) = default;
};

struct LoginScreenArguments {
    // Filled into the form: the account just made.
    std::optional<QString> email;
    friend bool operator==(const LoginScreenArguments &, const LoginScreenArguments &) = default;
};

struct RegisterScreenArguments {
    std::optional<QString> email;
    friend bool operator==(const RegisterScreenArguments &, const RegisterScreenArguments &) = default;
};

struct BoardCreateScreenArguments {
    bool isTemplate = false;
    std::optional<QString> workspace;
    std::optional<QString> email;
    friend bool operator==(const BoardCreateScreenArguments &, const BoardCreateScreenArguments &) = default;
};

struct PatientWorkspaceScreenArguments {
    QString rid;
    std::optional<QString> email;
    // The workspace of the built-in patient.
    bool builtin = false;
    friend bool operator==(const PatientWorkspaceScreenArguments &, const PatientWorkspaceScreenArguments &) = default;
};

struct AdminUserBoardsScreenArguments {
    QString uid;
    std::optional<QString> email;
    friend bool operator==(const AdminUserBoardsScreenArguments &, const AdminUserBoardsScreenArguments &) = default;
};

// The board page's location, "/board/<id>", the id as one percent-encoded path segment.
QString boardRoute(const QString &boardId);
// The board's editor: "/board/<id>/edit".
QString boardEditRoute(const QString &boardId);

// "/board/:boardId": workspace from the query, not inspected, no uid.
BoardScreenArguments boardScreenArguments(const RouteState &state);
// "/inspect-board/:boardId": inspected, uid from the query, no workspace.
BoardScreenArguments inspectBoardScreenArguments(const RouteState &state);
BoardEditScreenArguments boardEditScreenArguments(const RouteState &state);
BoardSettingsScreenArguments boardSettingsScreenArguments(const RouteState &state);
LoginScreenArguments loginScreenArguments(const RouteState &state);
RegisterScreenArguments registerScreenArguments(const RouteState &state);
// isTemplate only for the exact text "true".
BoardCreateScreenArguments boardCreateScreenArguments(const RouteState &state);
// builtin only for the exact text "1".
PatientWorkspaceScreenArguments patientWorkspaceScreenArguments(const RouteState &state);
AdminUserBoardsScreenArguments adminUserBoardsScreenArguments(const RouteState &state);

// Name and value of each argument, for display; absent values are left out.
using ArgumentList = std::vector<std::pair<QString, QString>>;
ArgumentList argumentList(const BoardScreenArguments &arguments);
ArgumentList argumentList(const BoardEditScreenArguments &arguments);
ArgumentList argumentList(const BoardSettingsScreenArguments &arguments);
ArgumentList argumentList(const RegisterScreenArguments &arguments);
ArgumentList argumentList(const BoardCreateScreenArguments &arguments);
ArgumentList argumentList(const PatientWorkspaceScreenArguments &arguments);
ArgumentList argumentList(const AdminUserBoardsScreenArguments &arguments);

} // namespace kivoru
