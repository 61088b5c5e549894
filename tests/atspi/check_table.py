# SPDX-License-Identifier: MIT
"""Reads the result list over AT-SPI as a screen reader does: finds the running program,
runs a search through its Find button, then checks the list's column headers, their
names, roles, sort states and press actions, the cells under them, and that a reader is
told which cell becomes current."""
import sys
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib  # noqa: E402

TITLES = ['Image File', 'Texture File']


def fail(message):
    print('FAIL: ' + message)
    sys.exit(1)


def find(node, wanted, depth=0):
    if node is None or depth > 12:
        return None
    if wanted(node):
        return node
    for index in range(node.get_child_count()):
        hit = find(node.get_child_at_index(index), wanted, depth + 1)
        if hit is not None:
            return hit
    return None


def running_program(name):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            program = desktop.get_child_at_index(index)
            if program is not None and program.get_name() == name:
                table = find(program, lambda node: node.get_role() == Atspi.Role.TABLE)
                if table is not None:
                    return program, table
        time.sleep(0.2)
    fail('no program named %s with a table appeared on the accessibility bus' % name)


def press(node):
    names = [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]
    if 'Press' not in names:
        fail('%s offers no Press action, only %s' % (node.get_name(), names))
    Atspi.Action.do_action(node, names.index('Press'))


def wait_for(what, check):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.1)
    fail(what)


def cell_text(table, row, column):
    cell = Atspi.Table.get_accessible_at(table, row, column)
    return cell.get_name() if cell is not None else None


def check_headers(table, sorted_column, description):
    for column, title in enumerate(TITLES):
        header = Atspi.Table.get_column_header(table, column)
        if header is None:
            fail('column %d has no header' % column)
        if header.get_name() != title or header.get_role() != Atspi.Role.TABLE_COLUMN_HEADER:
            fail('column %d header is %r, %s' % (column, header.get_name(), header.get_role_name()))
        expected = description if column == sorted_column else ''
        if header.get_description() != expected:
            fail('%s says %r of its sort, not %r' % (title, header.get_description(), expected))


def check_current_cell_is_told(table, row):
    heard = []

    def hear(event):
        if event.detail1 == 1 and event.source is not None:
            heard.append((event.source.get_role(), event.source.get_name()))

    listener = Atspi.EventListener.new(hear)
    listener.register('object:state-changed:focused')
    if not Atspi.Table.add_row_selection(table, row):
        fail('row %d could not be selected' % row)
    expected = (Atspi.Role.TABLE_CELL, cell_text(table, row, 0))
    deadline = time.monotonic() + 10
    while expected not in heard and time.monotonic() < deadline:
        GLib.MainContext.default().iteration(False)
        time.sleep(0.02)
    listener.deregister('object:state-changed:focused')
    if expected not in heard:
        fail('no reader was told that %r became current; heard %s' % (expected[1], heard))


def main():
    program, table = running_program(sys.argv[1])
    find_button = find(program, lambda node: node.get_role() == Atspi.Role.PUSH_BUTTON
                       and node.get_name() == 'Find')
    if find_button is None:
        fail('no Find button')
    press(find_button)
    wait_for('the search listed no rows', lambda: Atspi.Table.get_n_rows(table) == 4)
    if Atspi.Table.get_n_columns(table) != 2:
        fail('the list has %d columns' % Atspi.Table.get_n_columns(table))
    check_headers(table, 0, 'Sorted ascending')
    if cell_text(table, 0, 0) != 'a.img':
        fail('the first cell reads %r' % cell_text(table, 0, 0))

    # A press on a header sorts by it, a second one turns the order over.
    header = Atspi.Table.get_column_header(table, 1)
    press(header)
    wait_for('pressing Texture File did not sort by it', lambda: cell_text(table, 0, 1) == 'tex_a')
    check_headers(table, 1, 'Sorted ascending')
    press(header)
    wait_for('a second press did not turn the order over', lambda: cell_text(table, 0, 1) == 'tex_d')
    check_headers(table, 1, 'Sorted descending')

    check_current_cell_is_told(table, 2)
    print('PASS')


main()
