// The home view's sky rests while another window has the focus: no drawing of the star field and
// the energy star and its hint held still, for as many display frames as pass; focused again,
// it draws and moves at once. Another X window (xmessage) takes the focus through xdotool, as a
// user's click on another program would.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { afterFrames, useApp, By, waitFor as waitUntil } from './harness.mjs';
import { mainWindowId } from './nativeDialogs.mjs';
import { otherWindow } from './other_window.mjs';
import { openArticleScreen } from './article_helpers.mjs';

const app = useApp();
const js = (script, ...args) => app.driver.executeScript(script, ...args);
const waitFor = (script, what) => waitUntil(what, () => js(script));

// Counts the star field's drawings (one per drawing of the sky) of a sky built from here on, and
// the display frames that pass (a frame callback of its own, which draws nothing).
const COUNTERS = `window.__skyDraws = 0;
  const draw = WebGL2RenderingContext.prototype.drawArrays;
  WebGL2RenderingContext.prototype.drawArrays = function (mode, first, count) {
    if (mode === this.POINTS) window.__skyDraws++;
    return draw.call(this, mode, first, count);
  };
  window.__displayFrames = 0;
  const frame = () => { window.__displayFrames++; requestAnimationFrame(frame); };
  requestAnimationFrame(frame);`;

// Where each CSS animation of the energy star and its hint stands.
const ANIMATIONS = `return document.querySelector('.support-star-layer').getAnimations({ subtree: true })
  .map((a) => a.animationName + ' ' + Math.round(Number(a.currentTime) || 0)).sort().join(', ');`;

test('with another window focused the sky draws nothing and its star holds still; focused again, both go on', async () => {
  await openArticleScreen(app);
  await js(COUNTERS);
  await app.driver.findElement(By.css('nav button:nth-child(1)')).click();
  await waitFor('return window.__skyDraws >= 3', 'the sky does not draw');
  await waitFor("return !!document.querySelector('.support-star-layer:not(.support-star-waiting)')", 'the energy star does not show');
  const main = mainWindowId(app.pids());
  assert.ok(main, 'no main window');

  const other = await otherWindow();
  try {
    other.focus();
    await waitFor('return !document.hasFocus()', 'the page was not told that its window lost the focus');
    // A drawing already asked for may still land; from the next display frame on, none.
    await afterFrames(app.driver);
    const [draws, frames, animations] = await js(`return [window.__skyDraws, window.__displayFrames, (() => { ${ANIMATIONS} })()]`);
    // Thirty display frames: before, the sky drew at least every fifth of them.
    await waitFor(`return window.__displayFrames >= ${frames + 30}`, 'display frames while another window is focused');
    assert.equal(await js('return window.__skyDraws'), draws, 'the sky drew while another window had the focus');
    assert.equal(await js(ANIMATIONS), animations, 'the energy star or its hint moved while another window had the focus');
    // A new size clears the canvas: the still sky is drawn again at it.
    const { width, height } = await app.driver.manage().window().getRect();
    await app.driver.manage().window().setRect({ width: width - 200, height: height - 100 });
    await waitFor(`return window.__skyDraws > ${draws} && !document.hasFocus()`, 'the resting sky is not drawn again at its new size');
  } finally {
    execFileSync('xdotool', ['windowfocus', '--sync', main]);
    other.close();
  }
  await waitFor('return document.hasFocus()', 'the page was not told that its window has the focus again');
  const [draws, animations] = await js(`return [window.__skyDraws, (() => { ${ANIMATIONS} })()]`);
  await waitFor(`return window.__skyDraws >= ${draws + 3}`, 'the sky does not draw again');
  await waitUntil('the energy star and its hint do not move again', async () => (await js(ANIMATIONS)) !== animations);
});
