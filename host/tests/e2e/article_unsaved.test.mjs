// Unsaved article text is never lost without a word: it survives a switch of screens, a Save
// that full storage refuses says so, and closing the window (Ctrl+Q, the title bar's close
// button) asks whether to save, close without saving, or stay.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { withApp, withProfile, By, fillLocalStorage, removeFillers } from './harness.mjs';
import { dismissMessageBoxes, editorValue, mainWindowId, openArticleScreen, pressKeys, sleep, typeArticle, waitFor } from './article_helpers.mjs';

// A process that ended but was not yet reaped by the driver counts as ended.
function running(pid) {
  try {
    return !/^\d+ \(.*\) [ZX]/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

async function waitForExit(app, pids) {
  await waitFor('the window to close and the program to end', () => !pids.some(running));
}

const pressCtrlQ = (app) => pressKeys(app.pids(), 'ctrl+q');

const dialogText = (app) => app.driver.executeScript("return document.querySelector('[role=\"dialog\"]')?.textContent ?? null");
const clickButton = (app, text) => app.driver.findElement(By.xpath(`//div[@role='dialog']//button[.='${text}']`)).click();

test('unsaved text survives a switch to another screen and back', async () => {
  await withApp(async (app) => {
    await openArticleScreen(app);
    await typeArticle(app, '# 没保存的文字\n\n切换屏幕之后还在。');
    await app.driver.findElement(By.xpath("//nav//button[contains(., '灵感')]")).click();
    await waitFor('the inspiration screen', () => app.driver.executeScript("return !document.querySelector('[data-screen=\"gzh\"]')"));
    await openArticleScreen(app);
    assert.equal(await editorValue(app), '# 没保存的文字\n\n切换屏幕之后还在。');
  });
});

test('a Save that full storage refuses says "保存失败" with the reason and keeps the text', async () => {
  await withApp(async (app) => {
    await openArticleScreen(app);
    await typeArticle(app, '# 存不下');
    // Fill local storage to its quota; what the alert says is recorded on its way to the box.
    const filled = await fillLocalStorage(app.driver);
    assert.ok(filled > 1, 'local storage never filled up');
    await app.driver.executeScript(
      'window.__alerts = []; const shown = window.alert; window.alert = (m) => { window.__alerts.push(String(m)); shown(m); };');
    await app.driver.findElement(By.xpath("//button[.='保存']")).click();
    assert.equal(await dismissMessageBoxes(app, 1), 1, 'no message box');
    const [said] = await app.driver.executeScript('return window.__alerts');
    assert.match(said, /^保存失败: .+/);
    assert.equal(await editorValue(app), '# 存不下');
    assert.equal(await app.driver.executeScript("return localStorage.getItem('quorvel-markdown-draft')"), null);
    await removeFillers(app.driver, filled);
  });
});

test('closing with unsaved text asks: stay keeps the window, save writes the draft and closes', async () => {
  await withProfile(async (profile) => {
    await withApp(profile, async (app) => {
      await openArticleScreen(app);
      await typeArticle(app, '# 关闭之前\n\n要问一声。');
      pressCtrlQ(app);
      await waitFor('the question', async () => /文章有未保存的修改/.test((await dialogText(app)) ?? ''));
      await clickButton(app, '取消');
      await waitFor('the question to go', async () => (await dialogText(app)) === null);
      await sleep(300);
      assert.ok(mainWindowId(app.pids()), 'the window closed after "取消"');
      // From another screen, through the title bar's close button.
      await app.driver.findElement(By.xpath("//nav//button[contains(., '灵感')]")).click();
      await app.driver.findElement(By.css('[data-testid="window-close"]')).click();
      await waitFor('the question', async () => /文章有未保存的修改/.test((await dialogText(app)) ?? ''));
      // The window goes while the click is being answered; the driver may call that a failure.
      const pids = app.pids();
      await clickButton(app, '保存').catch(() => undefined);
      await waitForExit(app, pids);
    });

    await withApp(profile, async (app) => {
      await openArticleScreen(app);
      assert.equal(await editorValue(app), '# 关闭之前\n\n要问一声。');
      await typeArticle(app, '# 不要了');
      pressCtrlQ(app);
      await waitFor('the question', async () => /文章有未保存的修改/.test((await dialogText(app)) ?? ''));
      const pids = app.pids();
      await clickButton(app, '不保存').catch(() => undefined);
      await waitForExit(app, pids);
    });

    await withApp(profile, async (app) => {
      await openArticleScreen(app);
      assert.equal(await editorValue(app), '# 关闭之前\n\n要问一声。');
      // Nothing unsaved now: Ctrl+Q closes at once.
      const pids = app.pids();
      pressCtrlQ(app);
      await waitForExit(app, pids);
    });
  });
});
